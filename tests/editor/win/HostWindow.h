#pragma once

// What a Windows host gives an editor: a visible top-level window to live in, with a message
// pump, and the window messages a user's mouse and keyboard would send. The window records
// the key messages that reach it.

#include "platform/vstgui/win/BgraImage.h"

#include <windows.h>

#include <string>
#include <vector>

namespace calvento::test
{

class HostWindow
{
public:
    // A 600 x 1100 top-level window at the screen's top-left corner, shown. hwnd() is null
    // when no window can be made (Wine without an X display).
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return mWindow; }
    // Key messages that reached the window: "keydown 81", "char 113", "keyup 81", in
    // order.
    const std::vector<std::string>& keys() const { return mKeys; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND mWindow = nullptr;
    std::vector<std::string> mKeys;
};

// Handles every message waiting for this thread's windows.
void PumpMessages();

// A press and a release of `button` (WM_LBUTTONDOWN or WM_RBUTTONDOWN) at x, y of window,
// sent the way the system sends them, then the queue pumped.
void Click(HWND window, int x, int y, UINT button = WM_LBUTTONDOWN);

// The first child window of parent with the class name, or null.
HWND ChildOfClass(HWND parent, const char* className);

// Number of GDI objects and of windows this process holds (GetGuiResources where the system
// counts them; otherwise the GDI handle table and the windows of this thread are walked).
int GdiObjectCount();
int WindowCount();

} // namespace calvento::test
