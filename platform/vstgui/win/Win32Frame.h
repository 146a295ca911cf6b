#pragma once

// The frame's window on Windows: a child window of the host's parent window, at the frame's
// rectangle. It paints the frame through a GdiDrawContext into a back buffer (a DIB section)
// and copies that to the window on WM_PAINT; it turns the window's mouse and key messages into
// the frame's events, opens pop-up menus with TrackPopupMenu and text editing in an EDIT
// control, and posts the keys no view takes to the parent window. Texts are UTF-8 in the
// toolkit and cross to Windows through its wide-character calls (menu entries, the EDIT
// control's text).
//
// Mouse: WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP and WM_RBUTTONUP become
// onMouseDown, onMouseMoved and onMouseUp with the toolkit's button state (kLButton,
// kRButton, kShift, kControl, kAlt; a release carries the bit of the button released). A press
// takes the keyboard focus and the mouse capture, kept while any button is held.
//
// Keys: WM_KEYDOWN and WM_SYSKEYDOWN go to onKeyDown with the virtual-key code; a key no view
// takes is posted to the parent window as the same message, and so are WM_KEYUP and
// WM_SYSKEYUP while no view has the keyboard focus. WM_CHAR and WM_SYSCHAR stay here: the
// host's message loop makes the parent's characters from the forwarded key-down
// (TranslateMessage), as it made these from the original one, so each character reaches the
// parent once.
//
// The window class is registered for the module (the plug-in library) when its first frame
// window opens and unregistered when its last one closes, so none is left when the library
// unloads. [host UI thread]

#include "platform/vstgui/IPlatformFrame.h"
#include "platform/vstgui/win/BitmapCache.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace VSTGUI
{
class CFrame;
}

namespace VSTGUI::win
{

class Win32Frame : public IPlatformFrame
{
public:
    // The name of the window class of frame windows.
    static const char* windowClassName();

    // A child window of parent at frame's rectangle. window() is null when it could not be
    // made; the frame then works as a frame without window.
    Win32Frame(CFrame& frame, HWND parent);
    // Closes text editing and destroys the window (unless the parent took it down first).
    ~Win32Frame() override;
    Win32Frame(const Win32Frame&) = delete;
    Win32Frame& operator=(const Win32Frame&) = delete;

    HWND window() const { return mWindow; }
    // The EDIT control while a field is in text editing, else null.
    HWND editWindow() const { return mEdit; }

    void invalidRect(const CRect& rect) override;
    // TrackPopupMenu at the menu's top-left corner, the current entry checked.
    int32 popupMenu(COptionMenu& menu) override;
    // An EDIT control over the field with its text, font, colour and alignment, all text
    // selected and the keyboard focus in it: Enter or the focus leaving commits the text
    // (CTextEdit::commitText), Escape cancels (CTextEdit::cancelTextEdit), and so does a
    // text left as the field shows it.
    void startTextEdit(CTextEdit& field) override;
    void endTextEdit(CTextEdit& field) override;
    // The EDIT control takes the field's new text, all of it selected.
    void textEditChanged(CTextEdit& field) override;
    void forwardKeyToParent(int key) override;
    void setSize(const CRect& size) override;

private:
    struct KeyMessage
    {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    struct BackBuffer;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void mouse(UINT message, WPARAM wParam, LPARAM lParam);
    void key(UINT message, WPARAM wParam, LPARAM lParam);
    void finishTextEdit(bool commit);
    void closeEditWindow();

    CFrame& mFrame;
    HWND mParent;
    HWND mWindow = nullptr;
    bool mClassHeld = false;
    std::unique_ptr<BackBuffer> mBuffer;
    BitmapCache mBitmaps;
    const KeyMessage* mKeyInDispatch = nullptr;

    CTextEdit* mEditField = nullptr;
    HWND mEdit = nullptr;
    WNDPROC mEditProc = nullptr;
    HFONT mEditFont = nullptr;
    HBRUSH mEditBrush = nullptr;
};

// The frame's window when it lives in a native window, else null.
HWND frameWindow(const CFrame& frame);

} // namespace VSTGUI::win
