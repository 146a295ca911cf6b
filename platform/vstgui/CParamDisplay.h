#pragma once

// A control that shows a text: font, font colour, background and frame colours, horizontal
// alignment. The base of labels, text fields and option menus. [host UI thread]

#include "platform/vstgui/CControl.h"

#include <string>

namespace VSTGUI
{

class CParamDisplay : public CControl
{
public:
    // style is kept for the caller (getStyle); drawing does not depend on it.
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32 style = 0);

    void setFont(const CFontDesc& font);
    const CFontDesc& getFont() const { return mFont; }
    void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return mFontColor; }
    void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return mBackColor; }
    void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return mFrameColor; }
    void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return mHoriAlign; }
    int32 getStyle() const { return mStyle; }
    void setStyle(int32 style) { mStyle = style; }

    // In this order: the background bitmap, or else the background colour filled when its
    // alpha is above 0; the frame outline (line width 1) when the frame colour's alpha is
    // above 0; the text, when not empty, in the font and font colour with the alignment.
    void draw(CDrawContext* context) override;

protected:
    // For subclasses that report to a listener (text fields, menus).
    CParamDisplay(const CRect& size, IControlListener* listener, int32 tag, CBitmap* background,
                  int32 style);

    // The text that draw shows.
    virtual const char* displayText() const { return ""; }

private:
    CFontDesc mFont;
    CColor mFontColor = kWhiteCColor;
    CColor mBackColor = kBlackCColor;
    CColor mFrameColor = kBlackCColor;
    CHoriTxtAlign mHoriAlign = kCenterText;
    int32 mStyle = 0;
};

} // namespace VSTGUI
