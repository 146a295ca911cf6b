// The launcher: starts the companion application on the Java runtime installed beside this
// program, with no window of its own and no console, waits until the runtime ends, and ends.
//
// The runtime and the class path are found in the launcher's own folder, never in whatever the
// current folder happens to be, and the runtime runs with that folder as its current folder.
//
// Exit code 1: the runtime could not be started (missing, command line too long, ...).
// Exit code 0: the runtime was started and has ended; its own exit code is not passed on.
// Nothing is shown or written either way.

#include "launcher/LauncherCommandLine.h"
#include "platform/process/ProcessStart.h"

#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    using namespace calvento;

    const std::string folder = process::OwnProgramFolder();
    if (folder.empty())
        return 1;

    const std::string runtime = folder + launcher::kRuntimePath;
    std::string commandLine =
        launcher::runtimeCommandLine(runtime, launcher::argumentsText(GetCommandLineA()));
    return process::StartAndWait(runtime, commandLine, folder) ? 0 : 1;
}
