#pragma once

// Who hears about a control's changes. [host UI thread]

#include "platform/vstgui/GuiTypes.h"

namespace VSTGUI
{

class CControl;

class IControlListener
{
public:
    virtual ~IControlListener() = default;

    // The control's value (or a text field's text) changed by the user's hand.
    virtual void valueChanged(CControl* control) = 0;
    // First begin and last end of a (possibly nested) edit of the control.
    virtual void controlBeginEdit(CControl*) {}
    virtual void controlEndEdit(CControl*) {}
    // Answers 1 when the listener took the click, 0 otherwise.
    virtual int32 controlModifierClicked(CControl*, CButtonState) { return 0; }
    virtual void controlTagWillChange(CControl*) {}
    virtual void controlTagDidChange(CControl*) {}
};

} // namespace VSTGUI
