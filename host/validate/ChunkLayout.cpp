/*
 * Converts doubles to and from big-endian bytes and parses a chunk's value list into entries.
 * WalkEntries checks the marker, then steps from entry to entry, each one's end being the next
 * one's start. It stops at the first malformed entry, leaving the earlier ones in the list.
 */
#include "host/validate/ChunkLayout.h"

#include <cstdint>
#include <cstring>

namespace calvento::host::validate
{

double ReadBigEndianDouble(const unsigned char* bytes)
{
    uint64_t bits = 0;
    // The first byte ends up highest, whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteBigEndianDouble(unsigned char* bytes, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 7; i >= 0; --i, bits >>= 8)
        bytes[i] = static_cast<unsigned char>(bits & 0xFF);
}

bool WalkEntries(const unsigned char* data, size_t size, std::vector<Entry>& entries,
                 std::string& reason)
{
    entries.clear();
    if (size < kMarkerSize || std::memcmp(data, "\x01\x01\x01\x01", kMarkerSize) != 0)
    {
        reason = "the chunk's data does not begin with the marker 01 01 01 01";
        return false;
    }
    size_t offset = kMarkerSize;
    while (offset < size)
    {
        const void* nul = std::memchr(data + offset, 0, size - offset);
        if (nul == nullptr)
        {
            reason = "an entry's name runs past the chunk's end at byte " + std::to_string(offset);
            return false;
        }
        const size_t length =
            static_cast<size_t>(static_cast<const unsigned char*>(nul) - (data + offset));
        Entry entry;
        const std::string text(reinterpret_cast<const char*>(data + offset), length);
        entry.tag = text.substr(0, 2);
        entry.name = length > 2 ? text.substr(2) : "";
        // Offsets count from the chunk's start, marker included: "d_gain" at 4 has its NUL at 10,
        // so 11 rounds up to 12 and the entry ends at 20.
        entry.valueOffset = RoundUp4(offset + length + 1);
        entry.end = entry.valueOffset + kDoubleEntryValue;
        // The end is tested before the value is read, so a truncated double is never touched.
        if (entry.tag != "d_" || entry.end > size)
        {
            reason = "the entry at byte " + std::to_string(offset) + " (\"" + text +
                     "\") is not a whole double entry";
            return false;
        }
        entry.value = ReadBigEndianDouble(data + entry.valueOffset);
        entries.push_back(entry);
        offset = entry.end;
    }
    return true;
}

} // namespace calvento::host::validate
