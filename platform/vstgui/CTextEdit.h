#pragma once

// A text field the user can type into. The typing itself happens in the window's own edit
// control (IPlatformFrame::startTextEdit); the field learns the result through commitText or
// cancelTextEdit. [host UI thread]

#include "platform/vstgui/CTextLabel.h"

namespace VSTGUI
{

class CTextEdit : public CTextLabel
{
public:
    CTextEdit(const CRect& size, IControlListener* listener, int32 tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32 style = 0);
    ~CTextEdit() override;

    // Left button: takes the frame's keyboard focus and opens text editing in the window;
    // answers kMouseDownEventHandledButDontNeedMovedOrUpEvents. Otherwise
    // kMouseEventNotHandled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // While text editing is open every key belongs to the window's edit control (1).
    int32 onKeyDown(int key) override;
    // Another view took the focus: text editing closes without a change.
    void looseFocus() override;
    // Also while text editing is open: the window's edit control then shows the new text, so
    // that what it commits later starts from the field's value, not an old one.
    void setText(const char* text) override;

    // The window's edit control finished (Enter or focus lost) with text: closes text
    // editing, then beginEdit, setText, valueChanged, endEdit, and a redraw. Works also when
    // no text editing was open (a host that types programmatically).
    void commitText(const char* text);
    // Closes text editing and leaves the text as it was.
    void cancelTextEdit();
    bool isEditingText() const { return mEditingText; }

private:
    void closeTextEdit();

    bool mEditingText = false;
};

} // namespace VSTGUI
