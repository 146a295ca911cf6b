/*
 * Holds its own copy of the text and gives it to the inherited drawing; null is stored as an empty
 * string.
 */
#include "platform/vstgui/CTextLabel.h"

namespace VSTGUI
{

CTextLabel::CTextLabel(const CRect& size, const char* text, CBitmap* background, int32 style)
    : CTextLabel(size, nullptr, 0, text, background, style)
{
}

CTextLabel::CTextLabel(const CRect& size, IControlListener* listener, int32 tag, const char* text,
                       CBitmap* background, int32 style)
    : CParamDisplay(size, listener, tag, background, style), mText(text ? text : "")
{
}

void CTextLabel::setText(const char* text)
{
    const char* newText = text ? text : "";
    // Compares contents, not pointers, so setting an equal text, even the one from getText, leaves
    // the dirty mark alone.
    if (mText != newText)
    {
        mText = newText;
        setDirty(true);
    }
}

} // namespace VSTGUI
