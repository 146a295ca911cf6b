#pragma once

// The picture module: the Cairo drawing of editor pictures lives in a small shared library of
// its own beside calvento-host (calvento-host-pictures.so), which the program loads the first
// time a picture is asked for. A render or any other command that draws nothing never maps
// Cairo, fontconfig, FreeType, pixman or the X11 client libraries they pull in.

#include <cstddef>

namespace VSTGUI
{
class IHostFrame;
}

namespace calvento::host
{

// The module's file name, without the platform's library suffix.
constexpr const char* kPictureModuleName = "calvento-host-pictures";

// Its one entry point: draws `frame` at its size into a PNG file at `path` (UTF-8). Returns 1
// when written; 0 with a message of at most errorSize - 1 bytes in `error` otherwise.
// [host UI thread]
constexpr const char* kPictureModuleEntry = "CalventoWriteEditorPicture";
using PictureModuleEntry = int (*)(VSTGUI::IHostFrame* frame, const char* path, char* error,
                                   std::size_t errorSize);

} // namespace calvento::host
