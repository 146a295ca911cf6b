/*
 * Turns a request's text into a ParsedRequest by walking it once from left to right with a Cursor,
 * which holds the text and the position reached. ParseRequest() asks the cursor for each fixed
 * piece, number and path in the order the text must have them, and the first mismatch ends the
 * parsing with a reason. Only the form is judged here: a rangeLow above rangeHigh, for one, still
 * parses.
 */
#include "companion/CompanionRequest.h"

namespace calvento::companion
{
namespace
{

constexpr std::string_view kParametersRequest = "{request:\"parameters\"}";
constexpr std::string_view kProcessOpening = "{request:\"process\", tools:[";
constexpr std::string_view kPresetsOpening = ", presets: [";
constexpr std::string_view kRangeLowKey = ",rangeLow: ";
constexpr std::string_view kRangeHighKey = ", rangeHigh: ";
constexpr std::string_view kInputKey = ", input: \"";
constexpr std::string_view kClosing = "}";
// Nine digits reach 999999999 at most, which fits a 32-bit long and the int a preset is cast to,
// so number() needs no overflow check.
constexpr int kMaxDigits = 9;

// Reads the request text left to right.
class Cursor
{
public:
    explicit Cursor(std::string_view text) : mText(text) {}

    // Moves on only after a full match, so a caller can try another piece at the same place. Near
    // the end substr() gives a shorter piece, which simply does not match.
    bool literal(std::string_view piece)
    {
        if (mText.substr(mPosition, piece.size()) != piece)
            return false;
        mPosition += piece.size();
        return true;
    }

    // Builds the value digit by digit: "220" gives 2, 22, 220. No digit at all or a tenth one
    // fails; leading zeros are accepted and count as digits.
    bool number(long& value)
    {
        value = 0;
        int digits = 0;
        while (mPosition < mText.size() && mText[mPosition] >= '0' && mText[mPosition] <= '9')
        {
            if (++digits > kMaxDigits)
                return false;
            value = value * 10 + (mText[mPosition] - '0');
            ++mPosition;
        }
        return digits > 0;
    }

    // The quoted path's content up to its closing quote, which is consumed.
    bool quotedPath(std::string& path)
    {
        path.clear();
        while (mPosition < mText.size())
        {
            const char c = mText[mPosition++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
            if (c == '\\')
            {
                if (mPosition >= mText.size())
                    return false;
                // The escaped character is consumed here, so an escaped quote does not end the
                // path.
                const char escaped = mText[mPosition++];
                if (escaped != '\\' && escaped != '"')
                    return false;
                path += escaped;
            }
            else
            {
                path += c;
            }
            // Checked after the append and on the unescaped text: 4096 characters pass, one more
            // fails, and an escape pair counts as one.
            if (path.size() > kMaxInputPathLength)
                return false;
        }
        return false;
    }

    // Only an optional line ending may follow.
    bool lineEnd()
    {
        const std::string_view rest = mText.substr(mPosition);
        return rest.empty() || rest == "\n" || rest == "\r\n";
    }

private:
    std::string_view mText;
    std::size_t mPosition = 0;
};

ParsedRequest Invalid(const char* why)
{
    ParsedRequest parsed;
    parsed.error = why;
    return parsed;
}

} // namespace

ParsedRequest ParseRequest(std::string_view text)
{
    if (text.size() > kMaxRequestBytes)
        return Invalid("the request is too long");

    Cursor cursor(text);
    if (cursor.literal(kParametersRequest))
    {
        if (!cursor.lineEnd())
            return Invalid("unexpected text after the parameters request");
        ParsedRequest parsed;
        parsed.kind = RequestKind::Parameters;
        return parsed;
    }

    if (!cursor.literal(kProcessOpening))
        return Invalid("unknown request");

    ParsedRequest parsed;
    // The lists are filled in place; an error return builds a fresh result through Invalid(), so a
    // half-read request does not reach the caller.
    ProcessSettings& settings = parsed.process.settings;
    // A switch must come first in each round, so an empty list and a comma before the closing
    // bracket are both refused.
    for (;;)
    {
        if (cursor.literal("true"))
            settings.toolsOn.push_back(true);
        else if (cursor.literal("false"))
            settings.toolsOn.push_back(false);
        else
            return Invalid("a tool switch is neither true nor false");
        if (settings.toolsOn.size() > kMaxRequestTools)
            return Invalid("too many tools");
        if (cursor.literal("]"))
            break;
        if (!cursor.literal(","))
            return Invalid("the tools list is malformed");
    }

    if (!cursor.literal(kPresetsOpening))
        return Invalid("the presets list is missing");
    for (;;)
    {
        long preset = 0;
        if (!cursor.number(preset))
            return Invalid("a preset number is malformed");
        settings.presets.push_back(static_cast<int>(preset));
        // Checked on each entry, so the list cannot outgrow the tools; too few entries show only
        // after the closing bracket.
        if (settings.presets.size() > settings.toolsOn.size())
            return Invalid("more presets than tools");
        if (cursor.literal("]"))
            break;
        if (!cursor.literal(","))
            return Invalid("the presets list is malformed");
    }
    if (settings.presets.size() != settings.toolsOn.size())
        return Invalid("fewer presets than tools");

    if (!cursor.literal(kRangeLowKey) || !cursor.number(settings.rangeLow))
        return Invalid("rangeLow is missing or malformed");
    if (!cursor.literal(kRangeHighKey) || !cursor.number(settings.rangeHigh))
        return Invalid("rangeHigh is missing or malformed");
    if (!cursor.literal(kInputKey) || !cursor.quotedPath(parsed.process.input))
        return Invalid("the input path is missing or malformed");
    if (parsed.process.input.empty())
        return Invalid("the input path is empty");
    if (!cursor.literal(kClosing) || !cursor.lineEnd())
        return Invalid("unexpected text at the end of the request");

    parsed.kind = RequestKind::Process;
    return parsed;
}

} // namespace calvento::companion
