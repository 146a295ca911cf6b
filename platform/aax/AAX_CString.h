#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// A text that the library and the host hand each other (parameter names, identifiers, display
// texts). Owns its bytes; a null pointer reads as the empty text.
class AAX_CString
{
public:
    AAX_CString() = default;
    AAX_CString(const char* text) : mText(text ? text : "") {}
    explicit AAX_CString(std::string text) : mText(std::move(text)) {}

    const char* Get() const { return mText.c_str(); }
    uint32_t Length() const { return static_cast<uint32_t>(mText.size()); }
    const std::string& StdString() const { return mText; }

    void Set(const char* text) { mText = text ? text : ""; }
    void Clear() { mText.clear(); }

    bool operator==(const AAX_CString& other) const { return mText == other.mText; }
    bool operator==(const char* text) const { return text && mText == text; }
    bool operator!=(const AAX_CString& other) const { return !(*this == other); }

private:
    std::string mText;
};
