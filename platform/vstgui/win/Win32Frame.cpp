/*
 * Joins a CFrame to a Win32 child window in both directions. Window messages enter through
 * windowProc, which finds the object in the window's user data and hands them to handle, and from
 * there to paint, mouse or key; the toolkit's requests come in through the public methods. Drawing
 * goes into a memory bitmap kept between paints, and the invalid part of it is copied to the
 * screen. One EDIT control at a time can stand over a field, with editProc in front of its own
 * procedure, until closeEditWindow takes it down. mWindow turns null when the window goes, so
 * requests that need it test it first.
 */
#include "platform/vstgui/win/Win32Frame.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/win/GdiDrawContext.h"
#include "platform/vstgui/win/ModuleHandle.h"
#include "platform/vstgui/win/Utf8Text.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace VSTGUI::win
{
namespace
{

const char kWindowClassName[] = "CalventoFrameWindow";

// Frame windows open in this module; the class exists while there is one.
int gWindowClassUsers = 0;

// Registers the class on the step from 0 to 1. A failed registration leaves the count at 0, so the
// next frame tries again. A true result must be paired with one releaseWindowClass, which
// mClassHeld keeps track of.
bool holdWindowClass(WNDPROC procedure)
{
    if (gWindowClassUsers == 0)
    {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        // The class belongs to this module, so creating the window and unregistering the class
        // must name the same handle.
        windowClass.hInstance = thisModuleHandle();
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClassName;
        if (RegisterClassExA(&windowClass) == 0)
            return false;
    }
    ++gWindowClassUsers;
    return true;
}

// With two frames open, the first release leaves 1 and the class stays; the second reaches 0 and
// unregisters it. Call it after the window is destroyed, because Windows refuses to unregister a
// class that still has windows.
void releaseWindowClass()
{
    if (--gWindowClassUsers == 0)
        UnregisterClassA(kWindowClassName, thisModuleHandle());
}

// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -0.5 gives -1.
LONG pixel(CCoord coordinate)
{
    return static_cast<LONG>(std::lround(coordinate));
}

// Rounds the edges one by one instead of the size, so rectangles that share an edge still share it
// in pixels. Left 10.4 and right 20.6 become 10 and 21: 11 pixels wide, though the exact width is
// 10.2.
RECT pixelRect(const CRect& rect)
{
    return RECT{pixel(rect.left), pixel(rect.top), pixel(rect.right), pixel(rect.bottom)};
}

COLORREF colorRef(const CColor& color)
{
    return RGB(color.red, color.green, color.blue);
}

// Takes the wParam of a mouse message. Its MK_ flags have no bit for Alt, so that key is asked for
// separately; GetKeyState returns a negative value while a key is down.
int32 buttonState(WPARAM keys)
{
    int32 state = 0;
    if (keys & MK_LBUTTON)
        state |= kLButton;
    if (keys & MK_MBUTTON)
        state |= kMButton;
    if (keys & MK_RBUTTON)
        state |= kRButton;
    if (keys & MK_SHIFT)
        state |= kShift;
    if (keys & MK_CONTROL)
        state |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        state |= kAlt;
    return state;
}

} // namespace

// The picture of the frame between paints: a DIB section selected into a memory DC.
struct Win32Frame::BackBuffer
{
    // Either GDI call can fail; previous then stays null and ready() reports false, so the owner
    // has to ask before drawing.
    BackBuffer(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        if (dc != nullptr && bitmap != nullptr)
            previous = SelectObject(dc, bitmap);
    }
    // A bitmap must not be deleted while a DC has it selected, so the DC's first bitmap goes back
    // in before the deletions. Deleting the bitmap also frees the memory behind pixels.
    ~BackBuffer()
    {
        if (previous != nullptr)
            SelectObject(dc, previous);
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        if (dc != nullptr)
            DeleteDC(dc);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    bool ready() const { return previous != nullptr && pixels != nullptr; }

    int width;
    int height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    // Memory owned by bitmap, not to be freed by itself. Rows of 32-bit pixels have no padding, so
    // pixel (x, y) is at y * width + x: with a width of 100, (5, 2) is at 205.
    uint32_t* pixels = nullptr;
};

const char* Win32Frame::windowClassName()
{
    return kWindowClassName;
}

Win32Frame::Win32Frame(CFrame& frame, HWND parent) : mFrame(frame), mParent(parent)
{
    if (!holdWindowClass(&Win32Frame::windowProc))
        return;
    // Kept apart from mWindow: if creating the window fails below, the class is still held and the
    // destructor has to give it back.
    mClassHeld = true;
    const RECT size = pixelRect(frame.getViewSize());
    // The last argument carries this object to windowProc, which runs for the creation messages
    // before CreateWindowExA returns. An inverted rectangle gives a size of 0 instead of a
    // negative one.
    mWindow = CreateWindowExA(
        0, kWindowClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
        size.left, size.top, std::max(0L, size.right - size.left),
        std::max(0L, size.bottom - size.top), parent, nullptr, thisModuleHandle(), this);
}

Win32Frame::~Win32Frame()
{
    // Needed even when the parent already took the windows down, since the edit font and brush are
    // freed in there. It comes first, while mWindow can still take the focus back.
    closeEditWindow();
    if (mWindow != nullptr)
    {
        // The frame is going: the messages DestroyWindow sends no longer reach it.
        SetWindowLongPtrA(mWindow, GWLP_USERDATA, 0);
        DestroyWindow(mWindow);
        mWindow = nullptr;
    }
    mBuffer.reset();
    if (mClassHeld)
        releaseWindowClass();
}

// Messages that come before WM_NCCREATE stores the pointer, or after it is cleared, get the
// default handling and touch no object.
LRESULT CALLBACK Win32Frame::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Frame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        // Taken down with the parent window before the frame closed.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        // The destructor sees the null handle and does not destroy the window again. Child windows
        // are gone by the time WM_NCDESTROY arrives, so the EDIT handle is dropped as well.
        self->mWindow = nullptr;
        self->mEdit = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // During creation the constructor has not assigned mWindow yet, but handle passes it to
    // DefWindowProcA, so it is taken from the first message.
    if (self->mWindow == nullptr)
        self->mWindow = window;
    return self->handle(message, wParam, lParam);
}

LRESULT Win32Frame::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
        // Nonzero tells Windows the background is done. Erasing before the back buffer is copied
        // over it would flicker.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        mouse(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        key(message, wParam, lParam);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a host dialog's keyboard navigation from taking arrows, Tab or Enter before the
        // frame sees them.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_CTLCOLOREDIT:
        // Sent by the EDIT control when it is about to draw, with its DC in wParam. The returned
        // brush fills its background and stays owned by this object until closeEditWindow.
        if (reinterpret_cast<HWND>(lParam) == mEdit && mEditField != nullptr &&
            mEditBrush != nullptr)
        {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, colorRef(mEditField->getFontColor()));
            SetBkColor(dc, colorRef(mFrame.getBackgroundColor()));
            return reinterpret_cast<LRESULT>(mEditBrush);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(mWindow, message, wParam, lParam);
}

// Redraws the whole frame into the buffer, then copies the invalid rectangle. BeginPaint and
// EndPaint run even with nothing to draw, because without them the area stays invalid and Windows
// keeps sending WM_PAINT.
void Win32Frame::paint()
{
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(mWindow, &paintStruct);
    RECT client;
    GetClientRect(mWindow, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (dc != nullptr && width > 0 && height > 0)
    {
        if (mBuffer == nullptr || mBuffer->width != width || mBuffer->height != height)
        {
            // Frees the old bitmap before making the new one, so the two do not take up memory
            // together; 300 by 200 pixels need 240,000 bytes.
            mBuffer.reset();
            mBuffer = std::make_unique<BackBuffer>(width, height);
        }
        if (mBuffer->ready())
        {
            {
                // The inner block ends the context's life before the buffer is copied to the
                // window.
                GdiDrawContext context(mBuffer->dc, mBuffer->pixels, width, height, mBitmaps);
                mFrame.draw(&context);
            }
            const RECT& area = paintStruct.rcPaint;
            BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   mBuffer->dc, area.left, area.top, SRCCOPY);
        }
    }
    EndPaint(mWindow, &paintStruct);
}

void Win32Frame::mouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The GET_ macros keep the sign. While the mouse is captured it can be left of or above the
    // window, and -5 would otherwise read as 65531.
    CPoint where(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    int32 state = buttonState(wParam);
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Taking the focus ends text editing in a field (committing it) before the press.
        if (GetFocus() != mWindow)
            SetFocus(mWindow);
        // SetFocus sends its messages before it returns, and a text commit among them can run
        // other code, so mWindow is tested again.
        if (mWindow != nullptr)
            SetCapture(mWindow);
        mFrame.onMouseDown(where, CButtonState(state));
        break;
    case WM_MOUSEMOVE:
        mFrame.onMouseMoved(where, CButtonState(state));
        break;
    default:
        // wParam describes the buttons after the release, so the released one is added back. If
        // left goes up while right is held, state has both bits and the capture stays, as
        // MK_RBUTTON is still set.
        state |= message == WM_LBUTTONUP ? kLButton : kRButton;
        if ((wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0 && mWindow != nullptr &&
            GetCapture() == mWindow)
            ReleaseCapture();
        mFrame.onMouseUp(where, CButtonState(state));
        break;
    }
}

void Win32Frame::key(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    {
        // Lives on the stack just for the onKeyDown call. forwardKeyToParent, when called from
        // within it, can then post the original message with its repeat count and scan code in
        // lParam.
        const KeyMessage keyMessage{message, wParam, lParam};
        mKeyInDispatch = &keyMessage;
        mFrame.onKeyDown(static_cast<int>(wParam));
        mKeyInDispatch = nullptr;
        return;
    }
    // Characters are not passed on: the message loop that made them from a key-down here
    // makes them again from the key-down forwarded to the parent.
    if ((message == WM_KEYUP || message == WM_SYSKEYUP) && mFrame.getFocusView() == nullptr &&
        mParent != nullptr)
        PostMessageA(mParent, message, wParam, lParam);
}

// Posts instead of sending, so the parent handles the key later, from its message loop. Outside a
// key-down there is no original message, and a plain WM_KEYDOWN with an lParam of 0 is made from
// key.
void Win32Frame::forwardKeyToParent(int key)
{
    if (mParent == nullptr)
        return;
    if (mKeyInDispatch != nullptr)
        PostMessageA(mParent, mKeyInDispatch->message, mKeyInDispatch->wParam,
                     mKeyInDispatch->lParam);
    else
        PostMessageA(mParent, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

void Win32Frame::invalidRect(const CRect& rect)
{
    if (mWindow == nullptr)
        return;
    // Anti-aliased edges may reach a pixel beyond the rectangle.
    RECT area = pixelRect(rect);
    // An edge pair of 10 and 20 becomes 8 and 22. The call after it just marks the area; marks
    // made before the next WM_PAINT add up to one repaint.
    InflateRect(&area, 2, 2);
    InvalidateRect(mWindow, &area, FALSE);
}

// Leaves the back buffer alone: paint compares its size with the client area and makes a new one
// when they differ.
void Win32Frame::setSize(const CRect& size)
{
    if (mWindow == nullptr)
        return;
    const RECT area = pixelRect(size);
    SetWindowPos(mWindow, nullptr, area.left, area.top, std::max(0L, area.right - area.left),
                 std::max(0L, area.bottom - area.top), SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(mWindow, nullptr, FALSE);
}

// Blocks until the menu closes and returns the chosen index, or -1 for a dismissed or empty menu,
// a missing window or a menu that could not be made.
int32 Win32Frame::popupMenu(COptionMenu& menu)
{
    if (mWindow == nullptr || menu.getNbEntries() == 0)
        return -1;
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr)
        return -1;
    for (int32 index = 0; index < menu.getNbEntries(); ++index)
    {
        UINT flags = MF_STRING;
        if (index == menu.getCurrentIndex())
            flags |= MF_CHECKED;
        // Command ids are the index plus 1, because TrackPopupMenu returns 0 when nothing is
        // chosen. The third entry has index 2 and id 3, and the return below turns 3 back into 2.
        AppendMenuW(popup, flags, static_cast<UINT_PTR>(index) + 1,
                    wideFromUtf8(menu.getEntryText(index)).c_str());
    }
    const CRect& size = menu.getViewSize();
    POINT corner{pixel(size.left), pixel(size.top)};
    // The menu's rectangle is in window coordinates, while TrackPopupMenu expects screen
    // coordinates.
    ClientToScreen(mWindow, &corner);
    const int chosen =
        static_cast<int>(TrackPopupMenu(popup,
                                        TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD |
                                            TPM_NONOTIFY | TPM_LEFTBUTTON | TPM_RIGHTBUTTON,
                                        corner.x, corner.y, 0, mWindow, nullptr));
    DestroyMenu(popup);
    return chosen > 0 ? chosen - 1 : -1;
}

void Win32Frame::startTextEdit(CTextEdit& field)
{
    // An edit still open is taken down first, without a commit or cancel call to its field.
    closeEditWindow();
    if (mWindow == nullptr)
        return;
    const RECT area = pixelRect(field.getViewSize());
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    style |= field.getHoriAlign() == kRightText    ? ES_RIGHT
             : field.getHoriAlign() == kCenterText ? ES_CENTER
                                                   : ES_LEFT;
    HWND edit = CreateWindowExW(0, L"EDIT", wideFromUtf8(field.getText()).c_str(), style, area.left,
                                area.top, area.right - area.left, area.bottom - area.top, mWindow,
                                nullptr, thisModuleHandle(), nullptr);
    if (edit == nullptr)
        return;
    const CFontDesc& font = field.getFont();
    // A negative height asks for the character height without the internal leading; a size of 12.4
    // gives -12.
    mEditFont = CreateFontA(-static_cast<int>(std::lround(font.getSize())), 0, 0, 0,
                            (font.getStyle() & kBoldFace) ? FW_BOLD : FW_NORMAL,
                            (font.getStyle() & kItalicFace) ? TRUE : FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                            ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, font.getName());
    mEditBrush = CreateSolidBrush(colorRef(mFrame.getBackgroundColor()));
    if (mEditFont != nullptr)
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(mEditFont), FALSE);
    mEdit = edit;
    mEditField = &field;
    // Must precede the change of procedure, since editProc finds this object through the user
    // data.
    SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    mEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Frame::editProc)));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

// A call for a field other than the one being edited is ignored, so it cannot close another
// field's control.
void Win32Frame::endTextEdit(CTextEdit& field)
{
    if (mEditField == &field)
        closeEditWindow();
}

// Copies the handles and clears the members first, because SetFocus and DestroyWindow send
// messages at once; code called back from them finds no edit open. A second call finds nothing
// left to do.
void Win32Frame::closeEditWindow()
{
    HWND edit = mEdit;
    const WNDPROC procedure = mEditProc;
    mEdit = nullptr;
    mEditField = nullptr;
    mEditProc = nullptr;
    if (edit != nullptr && IsWindow(edit))
    {
        // The EDIT control's own procedure again, so that nothing the destruction sends comes
        // back here.
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
        SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
        if (GetFocus() == edit && mWindow != nullptr)
            SetFocus(mWindow);
        DestroyWindow(edit);
    }
    // Font and brush go after the window, which uses them until it is destroyed.
    if (mEditFont != nullptr)
        DeleteObject(mEditFont);
    if (mEditBrush != nullptr)
        DeleteObject(mEditBrush);
    mEditFont = nullptr;
    mEditBrush = nullptr;
}

// Reached by Enter, Escape and loss of focus. It leaves the EDIT control standing; endTextEdit is
// the call that closes it. Once closed, mEditField is null and a repeated call returns at once.
void Win32Frame::finishTextEdit(bool commit)
{
    CTextEdit* field = mEditField;
    if (field == nullptr || mEdit == nullptr)
        return;
    const int length = std::max(0, GetWindowTextLengthW(mEdit));
    // One place more than the text for the terminator: "abc" has length 3, needs 4, and
    // GetWindowTextW then returns 3.
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(mEdit, &wide[0], length + 1);
    const std::string text = utf8FromWide(wide.c_str(), std::max(0, got));
    // Text the user left as the field shows it is no edit: committing it would write the
    // shown (rounded) value back over the parameter's own.
    if (!commit || text == field->getText())
    {
        field->cancelTextEdit();
        return;
    }
    field->commitText(text.c_str());
}

void Win32Frame::textEditChanged(CTextEdit& field)
{
    if (mEditField != &field || mEdit == nullptr)
        return;
    SetWindowTextW(mEdit, wideFromUtf8(field.getText()).c_str());
    SendMessageW(mEdit, EM_SETSEL, 0, -1);
}

LRESULT CALLBACK Win32Frame::editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // Copied before the switch, because finishTextEdit can lead to closeEditWindow, which clears
    // mEditProc.
    const WNDPROC procedure = self->mEditProc;
    switch (message)
    {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
        {
            self->finishTextEdit(wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        // TranslateMessage also makes characters from Enter and Escape; a single-line EDIT control
        // would beep at them.
        if (wParam == '\r' || wParam == '\n' || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | CallWindowProcW(procedure, window, message, wParam, lParam);
    case WM_KILLFOCUS:
    {
        // The control handles the loss of focus first, as it may be destroyed by the time
        // finishTextEdit returns.
        const LRESULT result = CallWindowProcW(procedure, window, message, wParam, lParam);
        self->finishTextEdit(true);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(procedure, window, message, wParam, lParam);
}

// The dynamic_cast gives null both for a frame without a platform frame and for one of another
// kind.
HWND frameWindow(const CFrame& frame)
{
    auto* platform = dynamic_cast<Win32Frame*>(frame.getPlatformFrame());
    return platform != nullptr ? platform->window() : nullptr;
}

} // namespace VSTGUI::win
