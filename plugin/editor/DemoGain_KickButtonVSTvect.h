#pragma once

// A nudge button beside a frequency field: a host-first kick button drawn as a small arrow,
// up for the buttons that raise a bound (direction 1), down for those that lower it (0).
// [host UI thread]

#include "plugin/editor/DemoGain_KickButtonVST.h"

#include <cstdint>

class DemoGain_KickButtonVSTvect : public DemoGain_KickButtonVST
{
public:
    DemoGain_KickButtonVSTvect(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                               VSTGUI::int32 tag, VSTGUI::CCoord heightOfOneImage,
                               VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset);

    virtual void setDirection(int32_t newDirection) { direction = newDirection; }
    int32_t getDirection() const { return direction; }

    // Grey while pressed (value above 0.5), blue otherwise; line width 2, anti-aliased: an
    // arrow head pointing up (direction 1) or down.
    void draw(VSTGUI::CDrawContext* context) override;

private:
    int32_t direction = 0;
};
