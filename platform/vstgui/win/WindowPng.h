#pragma once

// Pictures of a frame's real window on Windows, for a host's "--png" and for tests that read
// back what the window shows. [host UI thread]

#include "platform/vstgui/win/BgraImage.h"

#include <windows.h>

namespace VSTGUI
{

class CFrame;

namespace win
{

// The client area of window as it shows now: pending paints are done first (UpdateWindow),
// then the pixels are copied from the window's device context (BitBlt); alpha is set opaque.
// False (and image empty) for no window or an empty one.
bool captureWindow(HWND window, BgraImage& image);

} // namespace win

// Writes the pixels of the frame's window (win::captureWindow) as a PNG file at path, with
// WIC's PNG encoder. False when the frame has no native window (an offscreen or no window) or
// the file could not be written.
bool writeWindowPng(CFrame& frame, const char* path);

// The same for any window of this process, `window` being its HWND: the client area with its
// child windows, painted first (RedrawWindow down every child, UpdateWindow). A host pictures
// its own window, with the editor's child in it, this way.
bool writeWindowPng(void* window, const char* path);

} // namespace VSTGUI
