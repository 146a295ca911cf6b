#pragma once

// A tool switch or the frequency-range switch: a host-first on/off button drawn as a box with
// a tick when on. [host UI thread]

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/vstgui.h"

class DemoGain_OnOffButtonVSTvect : public VSTGUI::COnOffButton
{
public:
    DemoGain_OnOffButtonVSTvect(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                                VSTGUI::int32 tag, VSTGUI::CBitmap* background);
    ~DemoGain_OnOffButtonVSTvect() override;

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    // Offers a left-button drag to the host; always handled, never changes the value.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;

    // A grey outline of the whole view (line width 3, anti-aliased) and, when the value is
    // above 0.5, a blue tick of two joined lines.
    void draw(VSTGUI::CDrawContext* context) override;

    // Borrowed; the host step runs only when both are set.
    AAX_IViewContainer* viewContainer = nullptr;
    const char* paramID = nullptr;

    const char* getParameterIdentifier() const override { return paramID; }
};
