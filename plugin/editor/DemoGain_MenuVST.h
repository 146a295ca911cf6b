#pragma once

// A tool's preset menu: a host-first option menu whose value is the chosen entry's index.
// [host UI thread]

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/vstgui.h"

class DemoGain_MenuVST : public VSTGUI::COptionMenu
{
public:
    DemoGain_MenuVST(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                     VSTGUI::int32 tag);
    ~DemoGain_MenuVST() override;

    // Unless the host takes it, the option menu's press: it opens on the left or right button.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    // Handled when the host takes the release; the menu has none of its own.
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    // Handled when the host takes a left-button drag; the menu has none of its own.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;

    // Shows preset number `preset`: its entry when the menu offers it; otherwise an extra last
    // entry, "29 (not offered)", that stands for the stored number, which nothing rewrites.
    void showPreset(int preset);
    // The preset number the current entry stands for: its index, or the number shown as not
    // offered.
    int chosenPreset() const;
    // The entries the companion offers (those added before any showPreset).
    int offeredCount() const { return mNotOffered >= 0 ? getNbEntries() - 1 : getNbEntries(); }

    // Borrowed; the host step runs only when both are set.
    AAX_IViewContainer* viewContainer = nullptr;
    const char* paramID = nullptr;

    const char* getParameterIdentifier() const override { return paramID; }

private:
    int mNotOffered = -1; // the number the extra entry stands for; -1 when there is none
};
