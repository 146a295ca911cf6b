/*
 * Checks how CBitmap takes a picture's size from PNG header bytes alone, with no pixel data behind
 * them. A helper builds a bare header, one test reads its size back, and the other spoils one part
 * of it per case and expects a size of zero.
 */
#include "platform/vstgui/CBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace VSTGUI;

namespace
{

// The PNG signature and an IHDR chunk (CRC not checked) for width x height, 8-bit RGBA.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
    {
        // PNG numbers are stored high byte first, so 80 is written as 0, 0, 0, 80.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            bytes.push_back(uint8_t(v >> shift));
        }
    }
    const uint8_t rest[] = {8, 6, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), rest, rest + sizeof rest);
    return bytes;
}

} // namespace

TEST(CBitmap, SizeComesFromTheHeader)
{
    const std::vector<uint8_t> bytes = pngHeader(80, 72);
    auto* bitmap = new CBitmap(bytes.data(), bytes.size());
    EXPECT_EQ(bitmap->getWidth(), 80);
    EXPECT_EQ(bitmap->getHeight(), 72);
    EXPECT_EQ(bitmap->getPngBytes(), bytes);
    bitmap->forget();
}

TEST(CBitmap, BytesThatAreNoPngGiveNoSize)
{
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(pngHeader(80, 72));
    // The whole header is 33 bytes (8 + 4 + 4 + 13 + 4), so only the last CRC byte is lost here.
    bad.back().resize(32); // cut inside the header chunk
    bad.push_back(pngHeader(80, 72));
    bad.back()[0] = 0; // signature
    bad.push_back(pngHeader(80, 72));
    bad.back()[12] = 'X'; // chunk type
    bad.push_back(pngHeader(80, 72));
    bad.back()[11] = 14; // chunk length
    bad.push_back(pngHeader(0, 72));
    // 0x80000000 is one more than a signed 32-bit size can hold.
    bad.push_back(pngHeader(80, 0x80000000u));
    for (size_t i = 0; i < bad.size(); ++i)
    {
        CBitmap bitmap(bad[i].data(), bad[i].size());
        EXPECT_EQ(bitmap.getWidth(), 0) << "case " << i;
        EXPECT_EQ(bitmap.getHeight(), 0) << "case " << i;
    }
    CBitmap none(nullptr, 0);
    EXPECT_EQ(none.getWidth(), 0);
}
