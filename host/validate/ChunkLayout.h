#pragma once

// The saved-state chunk's value list as its layout places it, read by the validator on its own:
// the marker, then per saved parameter a "d_" entry (tag, identifier, NUL, padding to four
// bytes, a big-endian double).

#include <cstddef>
#include <string>
#include <vector>

namespace calvento::host::validate
{

constexpr size_t kMarkerSize = 4;
constexpr size_t kDoubleEntryValue = 8;

inline size_t RoundUp4(size_t value)
{
    return (value + 3) & ~static_cast<size_t>(3);
}

// One entry of a chunk's value list as the layout places it.
struct Entry
{
    std::string tag;
    std::string name;
    size_t valueOffset = 0;
    size_t end = 0;
    double value = 0.0;
};

double ReadBigEndianDouble(const unsigned char* bytes);
void WriteBigEndianDouble(unsigned char* bytes, double value);

// Walks a well-formed value list of double entries; false with a reason when it is not one.
bool WalkEntries(const unsigned char* data, size_t size, std::vector<Entry>& entries,
                 std::string& reason);

} // namespace calvento::host::validate
