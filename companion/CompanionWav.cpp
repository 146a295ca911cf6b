/*
 * Finds the sample data in a WAV file by walking its chunks, checks that the format is the one the
 * companion processes, and builds the header for a new file. ReadWavLayout() only establishes
 * where the data lies and what the format chunk says; CheckFloatMono() then judges that layout, so
 * it belongs after a successful read. Numbers are assembled byte by byte, which makes the result
 * independent of the machine's byte order.
 */
#include "companion/CompanionWav.h"

#include <cstring>

namespace calvento::companion
{
namespace
{

constexpr int kMaxChunks = 16;
constexpr std::uint32_t kMinFormatBytes = 16;
constexpr std::uint32_t kExtensibleFormatBytes = 40;
constexpr std::uint64_t kSubFormatOffset = 24; // within an extensible format chunk

std::uint16_t le16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Each byte is widened to unsigned before its shift; a top byte of 128 or more shifted by 24 as an
// int would not fit.
std::uint32_t le32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void put16(unsigned char* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Compares exactly four bytes, since ids in the file have no terminator. Mixed case such as "Riff"
// matches neither spelling.
bool IsId(const unsigned char* bytes, const char* upper, const char* lower)
{
    return std::memcmp(bytes, upper, 4) == 0 || std::memcmp(bytes, lower, 4) == 0;
}

} // namespace

std::string ReadWavLayout(const ByteReader& read, std::uint64_t fileSize, WavLayout& layout)
{
    // Clears results from an earlier call. After a failure the format fields may already be filled
    // in, so the layout counts only when the returned text is empty.
    layout = WavLayout();
    unsigned char riff[12];
    if (fileSize < sizeof riff || !read(0, riff, sizeof riff))
        return "the file is too short for a WAV header";
    if (!IsId(riff, "RIFF", "riff") || !IsId(riff + 8, "WAVE", "wave"))
        return "the file is not a RIFF WAVE file";

    bool haveFormat = false;
    std::uint64_t position = sizeof riff;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk)
    {
        unsigned char head[8];
        // This also ends the walk when a skipped chunk's stated size led past the end of the file.
        if (position + sizeof head > fileSize || !read(position, head, sizeof head))
            return haveFormat ? "the file has no data chunk" : "the file has no format chunk";
        const std::uint32_t size = le32(head + 4);
        // Offsets are 64-bit, so adding a 32-bit size cannot wrap. A format chunk at 12 with size
        // 16 has its body at 20 and the next chunk at 36; a data chunk there has its samples at
        // 44.
        const std::uint64_t body = position + sizeof head;

        if (IsId(head, "fmt ", "FMT "))
        {
            unsigned char format[kMinFormatBytes];
            if (size < kMinFormatBytes || body + size > fileSize ||
                !read(body, format, sizeof format))
                return "the format chunk is too short";
            layout.formatTag = le16(format);
            layout.channels = le16(format + 2);
            layout.sampleRate = le32(format + 4);
            layout.bitsPerSample = le16(format + 14);
            if (layout.formatTag == kFormatExtensible)
            {
                unsigned char subFormat[2];
                // The size test, together with the earlier check that the chunk ends within the
                // file, keeps this read inside the chunk.
                if (size < kExtensibleFormatBytes ||
                    !read(body + kSubFormatOffset, subFormat, sizeof subFormat))
                    return "the extensible format chunk is too short";
                layout.formatTag = le16(subFormat);
            }
            haveFormat = true;
        }
        else if (IsId(head, "data", "DATA"))
        {
            if (!haveFormat)
                return "the data chunk comes before the format chunk";
            if (body + size > fileSize)
                return "the data chunk runs past the end of the file";
            layout.dataOffset = body;
            layout.dataBytes = size;
            // The walk stops at the first data chunk; whatever follows it is not looked at.
            return std::string();
        }
        position = body + size;
    }
    return "the file has too many chunks before its data";
}

std::string CheckFloatMono(const WavLayout& layout)
{
    // An extensible file passes as well, because its tag has already been replaced by the
    // sub-format's.
    if (layout.formatTag != kFormatIeeeFloat || layout.bitsPerSample != 32)
        return "the file is not 32-bit float";
    if (layout.channels != 1)
        return "the file is not mono";
    if (layout.sampleRate == 0)
        return "the file's sample rate is 0";
    // An empty data chunk passes: zero samples is a whole number of them.
    if (layout.dataBytes % 4 != 0)
        return "the data chunk is not a whole number of samples";
    return std::string();
}

std::array<unsigned char, kExchangeHeaderSize>
FloatWavHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t frames)
{
    const std::uint32_t blockAlign = 4u * channels;
    // The sizes are 32-bit, so the caller has to keep 36 + frames * 4 * channels within that
    // range. For 100 mono frames at 48000 Hz, dataBytes is 400, the RIFF size 436 and the byte
    // rate 192000.
    const std::uint32_t dataBytes = frames * blockAlign;
    std::array<unsigned char, kExchangeHeaderSize> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out its own 8-byte id and size: 44 - 8 = 36 bytes of header, plus the
    // data.
    put32(header.data() + 4, 36 + dataBytes);
    std::memcpy(header.data() + 8, "WAVE", 4);
    std::memcpy(header.data() + 12, "fmt ", 4);
    put32(header.data() + 16, 16);
    put16(header.data() + 20, kFormatIeeeFloat);
    put16(header.data() + 22, channels);
    put32(header.data() + 24, sampleRate);
    put32(header.data() + 28, sampleRate * blockAlign);
    put16(header.data() + 32, static_cast<std::uint16_t>(blockAlign));
    put16(header.data() + 34, 32);
    std::memcpy(header.data() + 36, "data", 4);
    put32(header.data() + 40, dataBytes);
    return header;
}

} // namespace calvento::companion
