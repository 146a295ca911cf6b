/*
 * Builds a JSON text in memory, appending to mText call by call. mLevels is the stack of open
 * objects and arrays; the count in each decides about commas and whether the closing bracket gets
 * its own line. Values pass through beforeValue(), which writes the comma and line break, or
 * nothing when key() has just done so and set mAfterKey. Nesting is not checked: key() and the end
 * calls read the top of mLevels and so need an open level.
 */
#include "host/output/JsonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace calvento::host
{
namespace
{

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid.
size_t Utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF. `min` is
    // the smallest code point that needs the chosen length.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2, code = lead & 0x1F, min = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3, code = lead & 0x0F, min = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4, code = lead & 0x07, min = 0x10000;
    }
    else
    {
        return 0;
    }
    if (i + length > text.size())
    {
        return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
        {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800) and surrogates (ED A0 80 gives
    // 0xD800).
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    {
        return 0;
    }
    return length;
}

} // namespace

std::string JsonQuote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
        {
            const size_t length = Utf8Length(text, i);
            if (length == 0)
            {
                // Only the bad byte is skipped and the next one is tried afresh: C3 followed by
                // "A" becomes the replacement character and "A".
                out += "\\ufffd";
                ++i;
            }
            else
            {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonWriter::newline()
{
    mText += '\n';
    // The depth is taken from mLevels, so the end calls pop their level first to line up the
    // bracket with its opening line.
    mText.append(mLevels.size() * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // key() has already written the comma, the line break and the count for this member.
    if (mAfterKey)
    {
        mAfterKey = false;
        return;
    }
    if (!mLevels.empty())
    {
        // For the values 1 and 2 in an array the count is 0 and then 1, so only the second gets a
        // comma.
        if (mLevels.back().count++ > 0)
        {
            mText += ',';
        }
        newline();
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    mText += '{';
    mLevels.push_back({true, 0});
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    mText += '[';
    mLevels.push_back({false, 0});
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    // Read before the pop destroys the level. An empty object stays "{}" on one line.
    const bool empty = mLevels.back().count == 0;
    mLevels.pop_back();
    if (!empty)
    {
        newline();
    }
    mText += '}';
    if (mLevels.empty())
    {
        mText += '\n';
    }
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    const bool empty = mLevels.back().count == 0;
    mLevels.pop_back();
    if (!empty)
    {
        newline();
    }
    mText += ']';
    if (mLevels.empty())
    {
        mText += '\n';
    }
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    // Counts the member here, so that beforeValue() does not count its value again.
    if (mLevels.back().count++ > 0)
    {
        mText += ',';
    }
    newline();
    mText += JsonQuote(name);
    mText += ": ";
    mAfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text)
{
    beforeValue();
    mText += JsonQuote(text);
    return *this;
}

JsonWriter& JsonWriter::number(int64_t value)
{
    beforeValue();
    mText += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value)
{
    if (!std::isfinite(value))
    {
        // null() calls beforeValue() itself; calling it before this point as well would count the
        // value twice.
        return null();
    }
    beforeValue();
    char text[40];
    // Seventeen digits always identify a double, so the loop ends with an exact text: 0.1 stops at
    // one digit, 0.1 + 0.2 needs all 17.
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
        {
            break;
        }
    }
    mText += text;
    return *this;
}

JsonWriter& JsonWriter::singleNumber(float value)
{
    if (!std::isfinite(value))
    {
        return null();
    }
    beforeValue();
    char text[40];
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        // Read back as a float, for which nine digits are enough. Compared as doubles, 0.03f would
        // not match "0.03" and would run on to more digits.
        if (std::strtof(text, nullptr) == value)
        {
            break;
        }
    }
    mText += text;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    beforeValue();
    mText += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    mText += "null";
    return *this;
}

} // namespace calvento::host
