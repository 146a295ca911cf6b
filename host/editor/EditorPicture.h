#pragma once

// Pictures of a frame living in an offscreen window: natively EditorPictureLoaded.cpp hands the
// frame to the picture module (EditorPictureModule.h), which draws PNG files through the
// toolkit's Cairo context; EditorPictureNone.cpp is the build without pictures (Windows, whose
// pictures are the real window's pixels).

#include "platform/vstgui/hostwindow/HostWindow.h"

#include <string>

namespace calvento::host
{

// False when this build draws no pictures.
bool EditorPicturesSupported();

// Draws the frame at its size into a PNG file at `path`. False with a message on failure.
bool WriteEditorPicture(VSTGUI::IHostFrame& frame, const std::string& path, std::string& error);

} // namespace calvento::host
