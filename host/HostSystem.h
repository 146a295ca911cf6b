#pragma once

// The few operating-system services the offline host needs beside file streams, behind
// one small interface: HostSystemPosix.cpp and HostSystemWin.cpp.

#include <string>

namespace calvento::host
{

// True when standard error is a terminal (the progress bar is drawn only then).
bool StderrIsTerminal();

// Moves `from` onto `to`, replacing `to` if it exists, in one step where the file system
// allows it. False with a message in `error` on failure; `from` is then left in place.
bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error);

// Puts standard output in binary mode, so that JSON reaches files and pipes byte for byte
// (no line-end translation on Windows; nothing to do elsewhere).
void SetStdoutBinary();

// The full path of the running program, or an empty text when it cannot be found.
std::string ProgramPath();

} // namespace calvento::host
