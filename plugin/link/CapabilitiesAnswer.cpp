#include "plugin/link/CapabilitiesAnswer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <system_error>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace calvento
{
namespace
{

// Every key holds exactly one ':', so the keys are found in one pass over the answer's colons,
// and a key's first occurrence is the one at its first matching colon.
struct Key
{
    const char* text;
    std::size_t length;
    std::size_t colon; // offset of the ':' in text
};

constexpr Key kVersionKey = {"\"version\":\"", 11, 9};
constexpr Key kToolsKey = {"\"tools\":[\"", 10, 7};
constexpr Key kPresetsKey = {"\"presets\":[[", 12, 9};
constexpr Key kRangeMaxKey = {"\"rangeMax\":", 11, 10};
constexpr Key kKeys[] = {kVersionKey, kToolsKey, kPresetsKey, kRangeMaxKey};
constexpr int kKeyCount = 4;

constexpr int kMaxUtf8Continuations = 3;
constexpr int kVersionIndex = 0;
constexpr int kToolsIndex = 1;
constexpr int kPresetsIndex = 2;
constexpr int kRangeMaxIndex = 3;

// The first of the bytes `a`, `b`, `c` in [from, to), or `to`. The answer's names are about a
// hundred bytes long, so this looks at sixteen bytes at a time where the processor allows.
const char* FindAny(const char* from, const char* to, char a, char b, char c)
{
#if defined(__SSE2__) && defined(__GNUC__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const __m128i third = _mm_set1_epi8(c);
    const auto hits = [&](const char* at)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)),
                         _mm_cmpeq_epi8(bytes, third)));
    };
    for (; to - from >= 16; from += 16)
    {
        const unsigned mask = static_cast<unsigned>(hits(from));
        if (mask != 0)
            return from + __builtin_ctz(mask);
    }
#endif
    for (; from != to; ++from)
        if (*from == a || *from == b || *from == c)
            return from;
    return to;
}

class Answer
{
public:
    Answer(const char* text, std::size_t length) : mBegin(text), mEnd(text + length), mScanned(text)
    {
    }

    // The first byte after the first occurrence of key `index` of kKeys, or nullptr.
    const char* value(int index) const { return values_[index]; }
    bool found(int index) const { return values_[index] != nullptr; }

    // Looks at the colons not looked at yet until the keys of `wanted` are all found.
    void scanKeys(std::initializer_list<int> wanted)
    {
        const auto missing = [&]
        {
            for (int index : wanted)
                if (!found(index))
                    return true;
            return false;
        };
        while (mScanned != mEnd && missing())
        {
            const char* colon = find(mScanned, ':');
            if (colon == nullptr)
            {
                mScanned = mEnd;
                return;
            }
            matchKeysAt(colon);
            mScanned = colon + 1;
        }
    }
    // A colon met while reading the answer: looked at unless the key scan has passed it.
    void colonSeen(const char* colon)
    {
        if (colon >= mScanned)
            matchKeysAt(colon);
    }
    // Every colon before `at` has been looked at.
    void scannedUpTo(const char* at)
    {
        if (at > mScanned)
            mScanned = at;
    }

    // The first `byte` in [from, end), or nullptr.
    const char* find(const char* from, char byte) const { return find(from, mEnd, byte); }
    static const char* find(const char* from, const char* to, char byte)
    {
        return static_cast<const char*>(
            std::memchr(from, byte, static_cast<std::size_t>(to - from)));
    }
    // Whether [at, end) starts with the `length` bytes of `text`.
    bool startsWith(const char* at, const char* text, std::size_t length) const
    {
        return static_cast<std::size_t>(mEnd - at) >= length && std::memcmp(at, text, length) == 0;
    }

    const char* end() const { return mEnd; }

private:
    void matchKeysAt(const char* colon)
    {
        for (int index = 0; index < kKeyCount; ++index)
        {
            const Key& key = kKeys[index];
            if (found(index) || static_cast<std::size_t>(colon - mBegin) < key.colon ||
                static_cast<std::size_t>(mEnd - colon) < key.length - key.colon)
                continue;
            const char* start = colon - key.colon;
            if (std::memcmp(start, key.text, key.length) == 0)
                values_[index] = start + key.length;
        }
    }

    const char* mBegin;
    const char* mEnd;
    const char* values_[kKeyCount] = {};
    const char* mScanned; // every colon before it has been looked at
};

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// Copies [first, last) of `answer` into `slot` with its NUL. A longer text is cut to Size - 1
// bytes, moved back to the start of a UTF-8 character when the cut would split one.
template <std::size_t Size>
void CopyName(char (&slot)[Size], const char* first, const char* last, const Answer& answer)
{
    std::size_t length = static_cast<std::size_t>(last - first);
    if (length >= Size)
    {
        std::size_t cut = Size - 1;
        for (int back = 0;
             back < kMaxUtf8Continuations && cut > 0 && IsContinuationByte(first[cut]); ++back)
            --cut;
        length = IsContinuationByte(first[cut]) ? Size - 1 : cut;
    }
    // A copy of the whole slot's size is a few fixed moves; the bytes after the NUL don't count.
    if (static_cast<std::size_t>(answer.end() - first) >= Size)
        std::memcpy(slot, first, Size);
    else
        std::memcpy(slot, first, length);
    slot[length] = '\0';
}

void ReadVersion(const Answer& answer, AppCapabilities& record)
{
    const char* value = answer.value(kVersionIndex);
    const char* quote = answer.find(value, '"');
    if (quote != nullptr)
        CopyName(record.version, value, quote, answer);
}

// The tools list runs to the first "] ; its items are separated by ",".
void ReadTools(const Answer& answer, AppCapabilities& record)
{
    const char* item = answer.value(kToolsIndex);
    for (const char* quote = answer.find(item, '"'); quote != nullptr;)
    {
        const char* listEnd = nullptr;
        if (answer.startsWith(quote, "\"]", 2))
            listEnd = quote;
        else if (answer.startsWith(quote, "\",\"]", 4))
            listEnd = quote + 2; // the separator's last quote opens the list end
        if (listEnd != nullptr)
        {
            CopyName(record.toolNames[record.toolCount++], item, listEnd, answer);
            return;
        }
        if (answer.startsWith(quote, "\",\"", 3))
        {
            CopyName(record.toolNames[record.toolCount++], item, quote, answer);
            if (record.toolCount == AppCapabilities::kMaxTools)
                return;
            item = quote + 3;
            quote = answer.find(item, '"');
        }
        else
        {
            quote = answer.find(quote + 1, '"');
        }
    }
}

// The names of one preset group, fed with the group's quotes in order: the names start after
// the group's first quote, are separated by "," and the last one ends at the next quote.
class GroupReader
{
public:
    GroupReader(const Answer& answer, AppCapabilities& record) : mAnswer(answer), mRecord(record) {}

    // The group of `tool` starts.
    void start(int tool)
    {
        mNames = mRecord.presetNames[tool];
        mCount = &mRecord.presetCounts[tool];
        mName = nullptr;
        mClosing = nullptr;
    }

    // Where reading goes on after the quote at `quote`.
    const char* quote(const char* quote)
    {
        if (*mCount == AppCapabilities::kMaxPresets)
            return quote + 1;
        if (mName == nullptr)
        {
            mName = quote + 1;
            return mName;
        }
        if (mAnswer.startsWith(quote, "\",\"", 3))
        {
            CopyName(mNames[(*mCount)++], mName, quote, mAnswer);
            mName = quote + 3;
            mClosing = nullptr;
            return mName;
        }
        if (mClosing == nullptr)
            mClosing = quote;
        return quote + 1;
    }

    // The group ends: its last name counts when its closing quote was there.
    void finish()
    {
        if (mClosing != nullptr && *mCount < AppCapabilities::kMaxPresets)
            CopyName(mNames[(*mCount)++], mName, mClosing, mAnswer);
    }

    // The answer ends inside the group: none of its names count, also those already read.
    void drop() { *mCount = 0; }

private:
    const Answer& mAnswer;
    AppCapabilities& mRecord;
    char (*mNames)[AppCapabilities::kNameSize] = nullptr; // the tool's preset slots
    int* mCount = nullptr;
    const char* mName = nullptr;    // the current name's first byte, once the group has one
    const char* mClosing = nullptr; // the first quote after it
};

// The presets list runs to the first ]] ; its groups are separated by ],[ . One pass reads the
// groups of the tools read, and looks at the colons on the way for the keys not found yet.
void ReadPresets(Answer& answer, AppCapabilities& record)
{
    const char* at = answer.value(kPresetsIndex);
    const char* end = answer.end();
    if (record.toolCount == 0)
        return;
    int tool = 0;
    GroupReader group(answer, record);
    group.start(tool);
    for (;;)
    {
        const char* event = FindAny(at, end, '"', ']', ':');
        if (event == end)
        {
            group.drop(); // no ]]: the open last group gives no names
            answer.scannedUpTo(end);
            return;
        }
        if (*event == '"')
        {
            at = group.quote(event);
        }
        else if (*event == ':')
        {
            answer.colonSeen(event);
            at = event + 1;
        }
        else if (answer.startsWith(event, "]]", 2))
        {
            group.finish();
            answer.scannedUpTo(event);
            return;
        }
        else if (answer.startsWith(event, "],[", 3))
        {
            group.finish();
            at = event + 3;
            if (++tool == record.toolCount)
            {
                answer.scannedUpTo(at);
                return;
            }
            group.start(tool);
        }
        else
        {
            at = event + 1;
        }
    }
}

void ReadRangeMax(const Answer& answer, const char* value, float half, AppCapabilities& record)
{
    const char* brace = value != nullptr ? answer.find(value, '}') : nullptr;
    if (brace != nullptr)
    {
        const float number = static_cast<float>(ReadAnswerNumber(value, brace));
        record.rangeMax = std::isnan(number) ? 0.0f : number;
    }
    if (record.rangeMax > half)
        record.rangeMax = half;
}

bool IsCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether the number text [first, last) (digits, point, exponent; no sign, no 0x) that
// std::from_chars found out of range lies above it (the C library then gives HUGE_VAL) rather
// than below (a value next to 0): the position of its leading digit plus its exponent.
bool OverflowsDouble(const char* first, const char* last, bool hex)
{
    constexpr long long kExponentLimit = 1000000000;
    const char exponentMark = hex ? 'p' : 'e';
    long long integerDigits = 0;
    long long leadingZeros = 0; // zeros after the point before the first other digit
    bool point = false;
    bool significant = false;
    const char* at = first;
    for (; at != last && (*at | 0x20) != exponentMark; ++at)
    {
        if (*at == '.')
            point = true;
        else if (!significant && *at == '0')
            leadingZeros += point ? 1 : 0;
        else
        {
            significant = true;
            integerDigits += point ? 0 : 1;
        }
    }
    long long exponent = 0;
    if (at != last)
    {
        ++at;
        const bool negative = at != last && *at == '-';
        if (at != last && (*at == '-' || *at == '+'))
            ++at;
        for (; at != last && IsDigit(*at, false) && exponent < kExponentLimit; ++at)
            exponent = exponent * 10 + (*at - '0');
        exponent = negative ? -exponent : exponent;
    }
    const long long lead = integerDigits > 0 ? integerDigits : -leadingZeros;
    return lead * (hex ? 4 : 1) + exponent > 0;
}

} // namespace

double ReadAnswerNumber(const char* first, const char* last)
{
    while (first != last && IsCBlank(*first))
        ++first;
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    // std::from_chars takes a minus sign of its own; after the C library's one sign there is
    // no number.
    if (first == last || *first == '+' || *first == '-')
        return 0.0;
    const bool hex = last - first >= 3 && first[0] == '0' && (first[1] | 0x20) == 'x' &&
                     (IsDigit(first[2], true) ||
                      (first[2] == '.' && last - first >= 4 && IsDigit(first[3], true)));
    if (hex)
        first += 2;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(
        first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (read.ec == std::errc::invalid_argument)
        return 0.0;
    if (read.ec == std::errc::result_out_of_range)
        value = OverflowsDouble(first, read.ptr, hex) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

void ParseCapabilitiesAnswer(const char* answer, std::size_t length, float sampleRate,
                             AppCapabilities& record)
{
    const float half = sampleRate * 0.5f;
    record.toolCount = 0;
    for (int& count : record.presetCounts)
        count = 0;
    record.version[0] = '\0';

    Answer text(answer, length);
    text.scanKeys({kVersionIndex, kToolsIndex, kPresetsIndex});
    if (text.found(kVersionIndex))
        ReadVersion(text, record);
    if (text.found(kToolsIndex))
        ReadTools(text, record);
    if (text.found(kPresetsIndex))
        ReadPresets(text, record);
    text.scanKeys({kRangeMaxIndex});
    ReadRangeMax(text, text.value(kRangeMaxIndex), half, record);
}

} // namespace calvento
