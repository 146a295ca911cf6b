/*
 * Stores a picture's PNG bytes and takes its dimensions from the header without decoding pixels.
 * Both constructors fill mPngBytes first and then call readHeader, which sets the size only after
 * its checks pass; a rejected header leaves 0 x 0 although the bytes stay stored.
 */
#include "platform/vstgui/CBitmap.h"

#include "platform/vstgui/ModuleResource.h"

#include <cstring>

namespace VSTGUI
{
namespace
{

constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Signature, then the first chunk: length (13), type "IHDR", width, height (big-endian).
constexpr size_t kIhdrLengthOffset = 8;
constexpr size_t kIhdrTypeOffset = 12;
constexpr size_t kWidthOffset = 16;
constexpr size_t kHeightOffset = 20;
constexpr size_t kIhdrEnd = 33; // 13 data bytes and the chunk's CRC
constexpr uint32_t kIhdrDataLength = 13;
constexpr uint32_t kLargestDimension = 0x7fffffffu;

uint32_t readBigEndian32(const uint8_t* p)
{
    // Widening before the shift keeps a first byte of 128 or more out of an int's sign bit. The
    // bytes 0, 0, 1, 44 give 256 + 44 = 300.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

CBitmap::CBitmap(const void* pngBytes, size_t size)
{
    if (pngBytes != nullptr && size > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(pngBytes);
        mPngBytes.assign(bytes, bytes + size);
    }
    readHeader();
}

CBitmap::CBitmap(const CResourceDescription& description)
{
    // Drops anything a failed load may have left, so the bitmap is truly empty.
    if (!loadModuleResource(description.id, mPngBytes))
        mPngBytes.clear();
    readHeader();
}

void CBitmap::readHeader()
{
    // Makes the fixed-offset reads below stay inside the buffer. The CRC has to be present but is
    // not compared.
    if (mPngBytes.size() < kIhdrEnd)
    {
        return;
    }
    const uint8_t* p = mPngBytes.data();
    if (std::memcmp(p, kPngSignature, sizeof kPngSignature) != 0 ||
        readBigEndian32(p + kIhdrLengthOffset) != kIhdrDataLength ||
        std::memcmp(p + kIhdrTypeOffset, "IHDR", 4) != 0)
    {
        return;
    }
    const uint32_t width = readBigEndian32(p + kWidthOffset);
    const uint32_t height = readBigEndian32(p + kHeightOffset);
    if (width == 0 || height == 0 || width > kLargestDimension || height > kLargestDimension)
    {
        return;
    }
    mWidth = width;
    mHeight = height;
}

} // namespace VSTGUI
