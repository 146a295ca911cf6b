#pragma once

// Pixels in memory, rows top to bottom, 32 bits each: blue, green, red, alpha bytes (the
// layout of a 32-bit Windows DIB and of WIC's BGRA formats).

#include <cstdint>
#include <vector>

namespace VSTGUI::win
{

struct BgraImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height, row after row

    bool empty() const { return width <= 0 || height <= 0; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint32_t bgraPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
{
    return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(alpha) << 24;
}
inline uint8_t redOf(uint32_t pixel)
{
    return static_cast<uint8_t>(pixel >> 16);
}
inline uint8_t greenOf(uint32_t pixel)
{
    return static_cast<uint8_t>(pixel >> 8);
}
inline uint8_t blueOf(uint32_t pixel)
{
    return static_cast<uint8_t>(pixel);
}
inline uint8_t alphaOf(uint32_t pixel)
{
    return static_cast<uint8_t>(pixel >> 24);
}

} // namespace VSTGUI::win
