#pragma once

// A kick button that offers every press, drag and release to the host first, for the
// parameter it stands for. The editor's logo button; the nudge buttons derive from it.
// [host UI thread]

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/vstgui.h"

class DemoGain_KickButtonVST : public VSTGUI::CKickButton
{
public:
    DemoGain_KickButtonVST(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                           VSTGUI::int32 tag, VSTGUI::CCoord heightOfOneImage,
                           VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset);
    ~DemoGain_KickButtonVST() override;

    // The host takes the press when HandleParameterMouseDown answers AAX_SUCCESS; otherwise
    // the kick button's own press runs with the host's modifier keys added.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;

    // Borrowed; the host step runs only when both are set.
    AAX_IViewContainer* viewContainer = nullptr;
    const char* paramID = nullptr;

    const char* getParameterIdentifier() const override { return paramID; }
};
