#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The data area of a saved-state chunk: the marker 01 01 01 01, then one entry per value.
// An entry is a two-byte type tag ("d_", "f_", "l_", "s_", "r_"), a name, a NUL, NUL bytes up
// to a multiple of 4 (counted from the data's start) and the value, big-endian: 8 bytes for
// "d_", 4 for "f_" and "l_", 2 plus 2 NUL bytes for "s_", and for "r_" a NUL-terminated text
// padded with NUL bytes to a multiple of 4.
//
// Read() takes bytes from outside: it never reads past the size it is given, and drops an
// entry (and everything after it) whose name or value runs past that size.
class AAX_CChunkValueList
{
public:
    static constexpr size_t kMarkerSize = 4;
    static constexpr size_t kMaxEntryText = 255; // tag and name, without the NUL

    struct Entry
    {
        char tag[2] = {0, 0};
        std::string name;
        double doubleValue = 0.0; // "d_"
        float floatValue = 0.0f;  // "f_"
        int32_t intValue = 0;     // "l_", and "s_" widened
        std::string text;         // "r_"
    };

    void Clear() { mEntries.clear(); }
    size_t Count() const { return mEntries.size(); }
    const Entry& At(size_t index) const { return mEntries[index]; }

    // Building. Each answers false, leaving the list unchanged, when the list cannot grow or
    // the name is too long for an entry.
    bool AddDouble(const std::string& name, double value);
    bool AddFloat(const std::string& name, float value);
    bool AddInt32(const std::string& name, int32_t value);
    bool AddInt16(const std::string& name, int16_t value);
    bool AddText(const std::string& name, const std::string& text);

    // Bytes that Write() fills: the marker and every entry.
    size_t Size() const;
    // Clears `capacity` bytes at `data`, then writes the marker and the entries. False when
    // the entries do not fit; nothing is then written past `capacity`.
    bool Write(unsigned char* data, size_t capacity) const;

    // Replaces the list with the entries found in `size` bytes at `data`. A size of 4 or less
    // (also a negative one) or data without the marker gives an empty list. False only when
    // memory ran out; the list is then empty.
    bool Read(const unsigned char* data, int64_t size);

    // Index of the first entry with this name and tag after index `after`, wrapping around
    // to the start of the list (pass -1 to start at the beginning); -1 when there is none.
    int64_t Find(const char* name, const char tag[2], int64_t after) const;

private:
    bool Add(Entry entry);
    static size_t EntrySize(const Entry& entry);

    std::vector<Entry> mEntries;
};
