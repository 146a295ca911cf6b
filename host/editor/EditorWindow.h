#pragma once

// The editor in a real top-level window of this program (Windows): the window's handle goes to
// the editor through the view container, the editor makes its child window in it, and the
// top-level window takes the editor's size. EditorWindowWin.cpp is the Windows build;
// EditorWindowPosix.cpp says these need Windows. [host UI thread]

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"

#include <string>

namespace calvento::host
{

// False on builds without real editor windows.
bool EditorWindowsSupported();

// Opens the instance's editor in a visible window and runs the message loop until the user
// closes it: the editor's timer every 250 ms, parameter changes passed on to it. False with a
// message when the window or the editor cannot be made.
bool RunEditorWindow(const PluginSession& session, PluginInstance& instance, std::string& error);

// Builds a second editor of the instance in a real window of its size, placed at the desktop's
// corner without taking the focus, and writes the window's pixels (editor included) as a PNG at
// `path`; the window is gone again on return. The editor is not told of parameter changes:
// another editor of the instance may be listening. False with a message on failure.
bool WriteEditorWindowPicture(const PluginSession& session, PluginInstance& instance,
                              const std::string& path, std::string& error);

} // namespace calvento::host
