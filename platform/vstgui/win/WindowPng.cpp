/*
 * Copies a window's client area into a 32-bit bitmap and saves it as a PNG file. Both
 * writeWindowPng overloads read the pixels through captureWindow and call writePng only when that
 * succeeded. The one for a frame leaves pending paints to captureWindow, while the one for a
 * handle first repaints the window with its children.
 */
#include "platform/vstgui/win/WindowPng.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/win/WicImage.h"
#include "platform/vstgui/win/Win32Frame.h"

namespace VSTGUI
{
namespace win
{

bool captureWindow(HWND window, BgraImage& image)
{
    image = BgraImage();
    if (window == nullptr || !IsWindow(window))
        return false;
    UpdateWindow(window);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (windowDc != nullptr && memoryDc != nullptr && section != nullptr)
    {
        HGDIOBJ previous = SelectObject(memoryDc, section);
        copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
        // GDI may queue its calls, so the copy has to be finished before the bits are read
        // directly.
        GdiFlush();
        if (copied)
        {
            const auto* first = static_cast<const uint32_t*>(bits);
            image.width = width;
            image.height = height;
            // Rows of 32-bit pixels have no padding and the negative height puts the top row
            // first, so one straight copy will do: 3 by 2 pixels are 6 values.
            image.pixels.assign(first, first + static_cast<size_t>(width) * height);
            // GDI does not keep a useful alpha in the top byte; 0x00336699 becomes 0xff336699,
            // which is opaque.
            for (uint32_t& pixel : image.pixels)
                pixel |= 0xff000000u;
        }
        // The section has to leave the DC before it can be deleted.
        SelectObject(memoryDc, previous);
    }
    if (section != nullptr)
        DeleteObject(section);
    if (memoryDc != nullptr)
        DeleteDC(memoryDc);
    if (windowDc != nullptr)
        ReleaseDC(window, windowDc);
    return copied;
}

} // namespace win

bool writeWindowPng(CFrame& frame, const char* path)
{
    win::BgraImage image;
    return win::captureWindow(win::frameWindow(frame), image) && win::writePng(image, path);
}

bool writeWindowPng(void* window, const char* path)
{
    const auto handle = static_cast<HWND>(window);
    if (handle == nullptr || !IsWindow(handle))
        return false;
    RedrawWindow(handle, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    win::BgraImage image;
    return win::captureWindow(handle, image) && win::writePng(image, path);
}

} // namespace VSTGUI
