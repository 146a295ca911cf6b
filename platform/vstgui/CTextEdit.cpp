/*
 * Opens and closes text editing for a field and keeps the frame's focus and the window's edit
 * control in step with it. mEditingText is the one state that decides: a left click sets it, and
 * commitText, cancelTextEdit, looseFocus and the destructor all clear it through closeTextEdit.
 */
#include "platform/vstgui/CTextEdit.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/IPlatformFrame.h"

namespace VSTGUI
{

CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32 tag, const char* text,
                     CBitmap* background, int32 style)
    : CTextLabel(size, listener, tag, text, background, style)
{
}

CTextEdit::~CTextEdit()
{
    // The window may still hold a pointer to this field, so editing must end before the field is
    // gone.
    closeTextEdit();
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
    {
        return kMouseEventNotHandled;
    }
    // A further click while editing is open is still taken, but does not start a second edit.
    if (!mEditingText)
    {
        mEditingText = true;
        if (CFrame* frame = getFrame())
        {
            frame->setFocusView(this);
            if (IPlatformFrame* platform = frame->getPlatformFrame())
            {
                platform->startTextEdit(*this);
            }
        }
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32 CTextEdit::onKeyDown(int)
{
    return mEditingText ? 1 : kKeyNotTaken;
}

void CTextEdit::looseFocus()
{
    cancelTextEdit();
}

void CTextEdit::setText(const char* text)
{
    CTextLabel::setText(text);
    if (!mEditingText)
        return;
    if (CFrame* frame = getFrame())
        if (IPlatformFrame* platform = frame->getPlatformFrame())
            platform->textEditChanged(*this);
}

void CTextEdit::commitText(const char* text)
{
    // Closing first clears mEditingText, so setText below does not send the text back to the edit
    // control. text is read only after endTextEdit has run, so the caller's buffer must outlive
    // that call.
    closeTextEdit();
    beginEdit();
    setText(text);
    valueChanged();
    endEdit();
    invalid();
}

void CTextEdit::cancelTextEdit()
{
    closeTextEdit();
}

void CTextEdit::closeTextEdit()
{
    if (!mEditingText)
    {
        return;
    }
    // Cleared before the window and the frame are called: if either calls back into looseFocus or
    // cancelTextEdit, the check above returns at once.
    mEditingText = false;
    if (CFrame* frame = getFrame())
    {
        if (IPlatformFrame* platform = frame->getPlatformFrame())
        {
            platform->endTextEdit(*this);
        }
        if (frame->getFocusView() == this)
        {
            frame->setFocusView(nullptr);
        }
    }
}

} // namespace VSTGUI
