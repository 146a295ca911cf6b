/*
 * Builds, writes and reads the value list of a saved-state chunk. The typed Add functions fill an
 * Entry and pass it through one check in Add; Size and Write then measure entries with the same
 * EntrySize, so a buffer of Size() bytes holds them exactly. Read parses such bytes back into the
 * same vector. The tag's first character alone decides how a value is stored, while Find compares
 * both characters and the name.
 */
#include "platform/aax/AAX_CChunkValueList.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

const unsigned char kMarker[AAX_CChunkValueList::kMarkerSize] = {1, 1, 1, 1};

size_t RoundUp4(size_t n)
{
    // Adding 3 and clearing the two low bits rounds up: 5 gives 8, while 8 stays 8.
    return (n + 3) & ~static_cast<size_t>(3);
}

void PutBigEndian(unsigned char* out, uint64_t value, size_t bytes)
{
    // Most significant byte first: with bytes = 2, the value 0x1234 is shifted by 8 and then by 0,
    // giving 12 34.
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}

uint64_t GetBigEndian(const unsigned char* in, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

template <typename To, typename From> To BitCast(From from)
{
    static_assert(sizeof(To) == sizeof(From), "same size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

size_t ValueSize(const AAX_CChunkValueList::Entry& entry)
{
    switch (entry.tag[0])
    {
    case 'd':
        return 8;
    case 'f':
    case 'l':
    case 's':
        return 4;
    case 'r':
        return RoundUp4(entry.text.size() + 1);
    default:
        return 0;
    }
}

} // namespace

bool AAX_CChunkValueList::Add(Entry entry)
{
    // The two extra characters are the tag, so a name may have at most 253. Read stops at names
    // beyond this limit, and an embedded NUL would end the name early there.
    if (entry.name.size() + 2 > kMaxEntryText || entry.name.find('\0') != std::string::npos)
        return false;
    try
    {
        mEntries.push_back(std::move(entry));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool AAX_CChunkValueList::AddDouble(const std::string& name, double value)
{
    Entry entry;
    entry.tag[0] = 'd';
    entry.tag[1] = '_';
    entry.name = name;
    entry.doubleValue = value;
    return Add(std::move(entry));
}

bool AAX_CChunkValueList::AddFloat(const std::string& name, float value)
{
    Entry entry;
    entry.tag[0] = 'f';
    entry.tag[1] = '_';
    entry.name = name;
    entry.floatValue = value;
    return Add(std::move(entry));
}

bool AAX_CChunkValueList::AddInt32(const std::string& name, int32_t value)
{
    Entry entry;
    entry.tag[0] = 'l';
    entry.tag[1] = '_';
    entry.name = name;
    entry.intValue = value;
    return Add(std::move(entry));
}

bool AAX_CChunkValueList::AddInt16(const std::string& name, int16_t value)
{
    Entry entry;
    entry.tag[0] = 's';
    entry.tag[1] = '_';
    entry.name = name;
    entry.intValue = value;
    return Add(std::move(entry));
}

bool AAX_CChunkValueList::AddText(const std::string& name, const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return false;
    Entry entry;
    entry.tag[0] = 'r';
    entry.tag[1] = '_';
    entry.name = name;
    entry.text = text;
    return Add(std::move(entry));
}

size_t AAX_CChunkValueList::EntrySize(const Entry& entry)
{
    // The first part is tag, name and NUL rounded up to 4. For "d_" with the name "Gain" that is
    // 7, rounded to 8, plus 8 value bytes: 16. As the marker and each entry are multiples of 4,
    // rounding within the entry equals rounding from the data's start.
    return RoundUp4(2 + entry.name.size() + 1) + ValueSize(entry);
}

size_t AAX_CChunkValueList::Size() const
{
    size_t size = kMarkerSize;
    for (const Entry& entry : mEntries)
        size += EntrySize(entry);
    return size;
}

bool AAX_CChunkValueList::Write(unsigned char* data, size_t capacity) const
{
    if (!data)
        return false;
    // The NUL terminators, the padding and the last two bytes of an "s_" value are not written
    // below; they come from this clearing.
    std::memset(data, 0, capacity);
    if (capacity < kMarkerSize)
        return false;
    std::memcpy(data, kMarker, kMarkerSize);
    size_t offset = kMarkerSize;
    for (const Entry& entry : mEntries)
    {
        // Each accepted entry fits, so offset never exceeds capacity and the subtraction cannot
        // wrap. Entries written before a failure stay in the buffer.
        if (EntrySize(entry) > capacity - offset)
            return false;
        unsigned char* out = data + offset;
        out[0] = static_cast<unsigned char>(entry.tag[0]);
        out[1] = static_cast<unsigned char>(entry.tag[1]);
        std::memcpy(out + 2, entry.name.data(), entry.name.size());
        unsigned char* value = out + RoundUp4(2 + entry.name.size() + 1);
        switch (entry.tag[0])
        {
        case 'd':
            PutBigEndian(value, BitCast<uint64_t>(entry.doubleValue), 8);
            break;
        case 'f':
            PutBigEndian(value, BitCast<uint32_t>(entry.floatValue), 4);
            break;
        case 'l':
            PutBigEndian(value, static_cast<uint32_t>(entry.intValue), 4);
            break;
        case 's':
            PutBigEndian(value, static_cast<uint16_t>(entry.intValue), 2);
            break;
        case 'r':
            std::memcpy(value, entry.text.data(), entry.text.size());
            break;
        default:
            break;
        }
        offset += EntrySize(entry);
    }
    return true;
}

bool AAX_CChunkValueList::Read(const unsigned char* data, int64_t size)
{
    mEntries.clear();
    if (!data || size <= static_cast<int64_t>(kMarkerSize) ||
        std::memcmp(data, kMarker, kMarkerSize) != 0)
        return true;

    const size_t end = static_cast<size_t>(size);
    size_t offset = kMarkerSize;
    try
    {
        while (offset < end)
        {
            const unsigned char* text = data + offset;
            const size_t searchable = std::min(end - offset, kMaxEntryText + 1);
            const void* nul = std::memchr(text, 0, searchable);
            if (!nul)
                break; // unterminated or over-long: nothing after it can be found
            const size_t length =
                static_cast<size_t>(static_cast<const unsigned char*>(nul) - text);

            Entry entry;
            // A text of 0 or 1 characters leaves the missing tag characters at 0 and the name
            // empty; the entry is still kept.
            if (length >= 1)
                entry.tag[0] = static_cast<char>(text[0]);
            if (length >= 2)
            {
                entry.tag[1] = static_cast<char>(text[1]);
                entry.name.assign(reinterpret_cast<const char*>(text) + 2, length - 2);
            }

            const size_t valueOffset = RoundUp4(offset + length + 1);
            // Padding can carry valueOffset past the end, where end - valueOffset would wrap to a
            // huge size; hence the 0.
            const size_t available = valueOffset < end ? end - valueOffset : 0;
            const unsigned char* value = data + valueOffset;
            size_t next = valueOffset;
            switch (entry.tag[0])
            {
            case 'd':
                // A value that is cut off ends the reading; the entries found before it stay in
                // the list and the result is still true.
                if (available < 8)
                    return true;
                entry.doubleValue = BitCast<double>(GetBigEndian(value, 8));
                next += 8;
                break;
            case 'f':
                if (available < 4)
                    return true;
                entry.floatValue = BitCast<float>(static_cast<uint32_t>(GetBigEndian(value, 4)));
                next += 4;
                break;
            case 'l':
                if (available < 4)
                    return true;
                entry.intValue =
                    static_cast<int32_t>(static_cast<uint32_t>(GetBigEndian(value, 4)));
                next += 4;
                break;
            case 's':
                if (available < 2)
                    return true;
                // Narrowing to 16 bits before widening restores the sign: FF FE becomes -2, not
                // 65534.
                entry.intValue =
                    static_cast<int16_t>(static_cast<uint16_t>(GetBigEndian(value, 2)));
                // Two bytes suffice to accept the value, but four are skipped; data ending right
                // after those two just ends the loop.
                next += 4;
                break;
            case 'r':
            {
                const void* textEnd = available ? std::memchr(value, 0, available) : nullptr;
                if (!textEnd)
                    return true;
                const size_t textLength =
                    static_cast<size_t>(static_cast<const unsigned char*>(textEnd) - value);
                entry.text.assign(reinterpret_cast<const char*>(value), textLength);
                next += textLength + 1;
                break;
            }
            // An unrecognized tag has no known value length, so the next entry is looked for right
            // after the padded name.
            default:
                break;
            }
            mEntries.push_back(std::move(entry));
            offset = next;
        }
    }
    catch (const std::bad_alloc&)
    {
        mEntries.clear();
        return false;
    }
    return true;
}

int64_t AAX_CChunkValueList::Find(const char* name, const char tag[2], int64_t after) const
{
    const int64_t count = static_cast<int64_t>(mEntries.size());
    if (!name || count == 0)
        return -1;
    const int64_t start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int64_t n = 0; n < count; ++n)
    {
        // Each entry is visited at most once, the one at `after` last. With 3 entries and after =
        // 1 the order is 2, 0, 1, so a sole match can be found again.
        const int64_t index = (start + n) % count;
        const Entry& entry = mEntries[static_cast<size_t>(index)];
        if (entry.tag[0] == tag[0] && entry.tag[1] == tag[1] && entry.name == name)
            return index;
    }
    return -1;
}
