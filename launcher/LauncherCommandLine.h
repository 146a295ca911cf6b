#pragma once

#include <string>

// The launcher's command-line logic: what it passes on and the runtime's command line. No system
// calls here; LauncherWin.cpp supplies the launcher's own command line and folder.
namespace calvento::launcher
{

// The Java runtime, relative to the launcher's own folder.
extern const char kRuntimePath[];

// Placed in front of the passed-on arguments; it ends in one blank. `lib\*` is the runtime's
// class-path wildcard for every archive in `lib`, resolved against the runtime's current folder.
extern const char kOptionsText[];

// The arguments text of the launcher's own command line: everything after the first token (the
// launcher's name, in which double quotes toggle quoting so blanks inside them do not end it)
// and after the blanks, tabs and other control characters that follow it. Points into
// `ownCommandLine`; an empty command line gives an empty text.
const char* argumentsText(const char* ownCommandLine);

// The runtime's command line: `runtimeProgram` as its own first token (in double quotes when it
// holds a blank or tab, or is empty), one blank, the options text, then `arguments` verbatim.
// No length limit is imposed here; the system refuses to start a process whose command line is
// too long (32,767 characters with the terminating NUL on Windows).
std::string runtimeCommandLine(const std::string& runtimeProgram, const char* arguments);

} // namespace calvento::launcher
