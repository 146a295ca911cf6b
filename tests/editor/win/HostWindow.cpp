/*
 * Gives tests a real top-level window and the means to drive it. The constructor hands its own
 * pointer to the window, windowProc stores it there at WM_NCCREATE, and key messages are recorded
 * through it. Click sends mouse messages directly, then empties the queue with PumpMessages. The
 * two counters serve comparisons before and after an action.
 */
#include "tests/editor/win/HostWindow.h"

namespace calvento::test
{
namespace
{

const char kHostClassName[] = "CalventoTestHostWindow";

// The class outlives a HostWindow, and registering a name twice fails, so a class already there
// counts as success.
bool RegisterHostClass(WNDPROC procedure)
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(GetModuleHandleA(nullptr), kHostClassName, &existing))
        return true;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kHostClassName;
    return RegisterClassExA(&windowClass) != 0;
}

// No recursion here: EnumChildWindows already visits grandchildren, which would otherwise be
// counted twice.
BOOL CALLBACK CountChildWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A top-level window and all its descendants (EnumChildWindows goes down every level).
BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, CountChildWindow, count);
    return TRUE;
}

} // namespace

HostWindow::HostWindow()
{
    if (!RegisterHostClass(&HostWindow::windowProc))
        return;
    mWindow = CreateWindowExA(0, kHostClassName, "Calvento test host",
                              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 1100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), this);
    if (mWindow != nullptr)
    {
        UpdateWindow(mWindow);
        PumpMessages();
    }
}

HostWindow::~HostWindow()
{
    if (mWindow != nullptr)
    {
        // Cut the link first: messages sent while the window is destroyed then go straight to
        // DefWindowProcA.
        SetWindowLongPtrA(mWindow, GWLP_USERDATA, 0);
        DestroyWindow(mWindow);
        PumpMessages();
    }
}

LRESULT CALLBACK HostWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // CreateWindowExA has not returned yet, so the pointer comes from its last argument. Messages
    // before this one find null.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr)
    {
        if (message == WM_KEYDOWN)
            self->mKeys.push_back("keydown " + std::to_string(wParam));
        else if (message == WM_KEYUP)
            self->mKeys.push_back("keyup " + std::to_string(wParam));
        else if (message == WM_CHAR)
            self->mKeys.push_back("char " + std::to_string(wParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpMessages()
{
    MSG message;
    // PeekMessageA returns at once on an empty queue, where GetMessageA would wait. A WM_CHAR
    // posted by TranslateMessage is fetched by a later turn.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Click(HWND window, int x, int y, UINT button)
{
    // Any button other than WM_LBUTTONDOWN is treated as the right one.
    const bool left = button == WM_LBUTTONDOWN;
    const LPARAM where = MAKELPARAM(x, y);
    SendMessageA(window, WM_MOUSEMOVE, 0, where);
    SendMessageA(window, button, left ? MK_LBUTTON : MK_RBUTTON, where);
    SendMessageA(window, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, where);
    PumpMessages();
}

HWND ChildOfClass(HWND parent, const char* className)
{
    return FindWindowExA(parent, nullptr, className, nullptr);
}

int GdiObjectCount()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0)
        return static_cast<int>(counted);
    // Wine does not count: walk the handle table, which answers 16-bit handles.
    int count = 0;
    for (uintptr_t handle = 1; handle < 0x10000; ++handle)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0)
            ++count;
    return count;
}

int WindowCount()
{
    // USER objects include more than windows, so compare only counts taken the same way.
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (counted != 0)
        return static_cast<int>(counted);
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace calvento::test
