#pragma once

// What a frame needs from the window it lives in. One implementation per kind of window: the
// headless OffscreenWindow, and the native window of the Windows build (win/Win32Frame).
// [host UI thread]

#include "platform/vstgui/GuiTypes.h"

namespace VSTGUI
{

class COptionMenu;
class CTextEdit;

class IPlatformFrame
{
public:
    virtual ~IPlatformFrame() = default;

    // The rectangle (frame coordinates) needs drawing.
    virtual void invalidRect(const CRect& rect) = 0;
    // Shows the menu's entries and waits for the user: answers the chosen entry's index, or
    // -1 when the menu was dismissed.
    virtual int32 popupMenu(COptionMenu& menu) = 0;
    // Opens the window's edit control over the field; it ends with field.commitText or
    // field.cancelTextEdit, after which endTextEdit follows.
    virtual void startTextEdit(CTextEdit& field) = 0;
    virtual void endTextEdit(CTextEdit& field) = 0;
    // The field's text was set while its edit control is open: the control shows the new text.
    virtual void textEditChanged(CTextEdit&) {}
    // A key that no view took goes to the parent (the host's) window.
    virtual void forwardKeyToParent(int key) = 0;
    // The frame's rectangle (in the parent window's coordinates) changed; the window follows.
    virtual void setSize(const CRect& size) = 0;
};

} // namespace VSTGUI
