#pragma once

// A small JSON writer for the offline host's reports: objects, arrays, strings, numbers,
// booleans and null, pretty-printed with two-space indentation. The caller keeps the
// nesting right (a key before every value inside an object, none inside an array).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calvento::host
{

class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& number(int64_t value);
    JsonWriter& number(int value) { return number(static_cast<int64_t>(value)); }
    // Shortest text that reads back as the same double; NaN and infinities become null.
    JsonWriter& number(double value);
    // Shortest text that reads back as the same single-precision value (0.03f shows as 0.03).
    JsonWriter& singleNumber(float value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // The document, ending with a line feed once the outermost value is complete.
    const std::string& text() const { return mText; }

private:
    void beforeValue();
    void newline();

    struct Level
    {
        bool object;
        int count;
    };
    std::string mText;
    std::vector<Level> mLevels;
    bool mAfterKey = false;
};

// `text` as a quoted JSON string: quotes, backslashes and control characters escaped, and
// bytes that are not valid UTF-8 replaced by U+FFFD.
std::string JsonQuote(std::string_view text);

} // namespace calvento::host
