#pragma once

// PNG pictures through the Windows Imaging Component. Both calls set up COM on the calling
// thread for their own duration when it is not set up yet. [host UI thread]

#include "platform/vstgui/win/BgraImage.h"

#include <cstddef>

namespace VSTGUI::win
{

// Decodes PNG bytes into premultiplied BGRA (alpha kept); false (and image empty) when the
// bytes are no picture WIC can read.
bool decodePng(const void* bytes, size_t size, BgraImage& image);

// Writes image (straight, not premultiplied, BGRA) as a PNG file at path (the system's
// code page); false when the file could not be written.
bool writePng(const BgraImage& image, const char* path);

} // namespace VSTGUI::win
