/*
 * Shows a plug-in editor in a Win32 window, either for the user to work with or just long enough
 * to read its pixels into a PNG. TopWindow owns the window, OpenIn puts the editor in it and fits
 * the size, and WindowProc finds the editor through the WindowState pointer in the window's user
 * data. In both uses the editor is released before its window is destroyed. Messages are handled
 * on the calling thread, in RunEditorWindow's loop or by draining the queue.
 */
#include "host/editor/EditorWindow.h"

#include "host/editor/PluginEditor.h"
#include "platform/vstgui/win/WindowPng.h"

#include <windows.h>

namespace calvento::host
{
namespace
{

const char kWindowClassName[] = "CalventoHostWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMilliseconds = 250;

// What the window procedure reaches through the window's user data.
struct WindowState
{
    PluginEditor* editor = nullptr;
    bool closed = false;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null while CreateWindowExA is still running and again during destruction, so the cases below
    // test it before use.
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message)
    {
    case WM_TIMER:
        // The editor pointer is set only by RunEditorWindow; in a picture window it stays null.
        if (wParam == kTimerId && state != nullptr && state->editor != nullptr)
            state->editor->timer();
        return 0;
    case WM_CLOSE:
        // The editor is taken away from the window before the window goes.
        if (state != nullptr)
            state->closed = true;
        // The window itself stays until TopWindow is destroyed. Passing WM_CLOSE on to
        // DefWindowProcA would destroy it at once, with the editor still inside.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterWindowClass()
{
    // The class stays registered after a window is gone, and registering the same name again would
    // fail, so a class already there counts as success.
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(GetModuleHandleA(nullptr), kWindowClassName, &existing))
        return true;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassExA(&windowClass) != 0;
}

// Handles what is queued now and returns without waiting for more.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A top-level window of this program, hidden until shown, destroyed with this object.
class TopWindow
{
public:
    TopWindow(DWORD style, DWORD extendedStyle, const char* title)
        : mStyle(style), mExtendedStyle(extendedStyle)
    {
        // A failure here or in CreateWindowExA leaves mWindow null, which OpenIn turns into an
        // error message.
        if (!RegisterWindowClass())
            return;
        // 100 x 100 is only a starting size; fitClient sets the real one once the editor has given
        // its view size.
        mWindow = CreateWindowExA(mExtendedStyle, kWindowClassName, title, mStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        // The window now holds the address of mState, so this object must stay where it is; that
        // is why copying is deleted.
        if (mWindow != nullptr)
            SetWindowLongPtrA(mWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&mState));
    }
    ~TopWindow()
    {
        if (mWindow != nullptr)
        {
            // Cleared first, so that messages sent during DestroyWindow no longer reach mState.
            SetWindowLongPtrA(mWindow, GWLP_USERDATA, 0);
            DestroyWindow(mWindow);
            // The quit message posted on WM_CLOSE can still be queued, since the closed flag may
            // end the loop first. Draining it here keeps it from ending a later message loop.
            PumpMessages();
        }
    }
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    HWND handle() const { return mWindow; }
    WindowState& state() { return mState; }

    // The window's client area becomes width x height; `corner` places it at the desktop's
    // top-left corner.
    void fitClient(int width, int height, bool corner)
    {
        RECT area{0, 0, width, height};
        // Grows the rectangle outwards by caption and borders, so left and top can turn negative
        // and the size is the difference of the edges. With side borders of 8, a client width of
        // 400 becomes -8 to 408, which is 416.
        AdjustWindowRectEx(&area, mStyle, FALSE, mExtendedStyle);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // Keeps the position the system chose; the 0, 0 below then has no effect.
        if (!corner)
            flags |= SWP_NOMOVE;
        SetWindowPos(mWindow, nullptr, 0, 0, area.right - area.left, area.bottom - area.top, flags);
    }

private:
    DWORD mStyle;
    DWORD mExtendedStyle;
    HWND mWindow = nullptr;
    WindowState mState;
};

// The editor of the instance in `window`, which takes the editor's size.
std::unique_ptr<PluginEditor> OpenIn(TopWindow& window, const PluginSession& session,
                                     PluginInstance& instance, bool listen, bool corner,
                                     std::string& error)
{
    if (window.handle() == nullptr)
    {
        error = "cannot create a window for the editor";
        return nullptr;
    }
    std::unique_ptr<PluginEditor> editor =
        PluginEditor::openInWindow(session, instance, window.handle(), listen, error);
    if (editor == nullptr)
        return nullptr;
    int width = 0;
    int height = 0;
    if (!editor->viewSize(width, height))
    {
        error = "the editor gives no view size";
        return nullptr;
    }
    window.fitClient(width, height, corner);
    return editor;
}

} // namespace

bool EditorWindowsSupported()
{
    return true;
}

bool RunEditorWindow(const PluginSession& session, PluginInstance& instance, std::string& error)
{
    TopWindow window(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0,
                     "Calvento");
    std::unique_ptr<PluginEditor> editor = OpenIn(window, session, instance, true, false, error);
    if (editor == nullptr)
        return false;
    // Set before the timer starts, because WindowProc ignores ticks while the pointer is null.
    window.state().editor = editor.get();
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    UpdateWindow(window.handle());
    SetTimer(window.handle(), kTimerId, kTimerMilliseconds, nullptr);

    MSG message;
    // The flag is set while WM_CLOSE is being dispatched. GetMessageA gives 0 for a quit message
    // and -1 for an error, and the comparison stops at both.
    while (!window.state().closed && GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The timer stops and the pointer is cleared before the editor is released, so a tick still in
    // the queue finds null and not a destroyed editor.
    KillTimer(window.handle(), kTimerId);
    window.state().editor = nullptr;
    editor.reset();
    return true;
}

bool WriteEditorWindowPicture(const PluginSession& session, PluginInstance& instance,
                              const std::string& path, std::string& error)
{
    TopWindow window(WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                     "Calvento picture");
    std::unique_ptr<PluginEditor> editor = OpenIn(window, session, instance, false, true, error);
    if (editor == nullptr)
        return false;
    // Shown, since a window that is not shown has no pixels to read back.
    ShowWindow(window.handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(window.handle());
    // UpdateWindow paints only the top-level window. Draining the queue lets the editor's child
    // window handle its waiting messages, painting among them, before the pixels are read.
    PumpMessages();
    const bool written = VSTGUI::writeWindowPng(window.handle(), path.c_str());
    editor.reset();
    if (!written)
        error = "cannot write the picture of the editor's window to " + path;
    return written;
}

} // namespace calvento::host
