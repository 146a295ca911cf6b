#pragma once

// A text shown in a rectangle, with no value of its own. [host UI thread]

#include "platform/vstgui/CParamDisplay.h"

#include <string>

namespace VSTGUI
{

class CTextLabel : public CParamDisplay
{
public:
    // text is copied; null means empty.
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr,
               int32 style = 0);

    // Copies text (null means empty) and marks the label dirty when it changed.
    virtual void setText(const char* text);
    // Valid until the next setText.
    const char* getText() const { return mText.c_str(); }

protected:
    CTextLabel(const CRect& size, IControlListener* listener, int32 tag, const char* text,
               CBitmap* background, int32 style);

    const char* displayText() const override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace VSTGUI
