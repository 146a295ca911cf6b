#pragma once

#include <string>

namespace calvento::process
{

// The folder that holds the running program's own executable file, ending in its path
// separator ('\' on Windows, '/' elsewhere). Empty when the system cannot tell.
std::string OwnProgramFolder();

// Starts `program` (a path, never searched along PATH; a relative one is taken from the caller's
// current folder) with `commandLine` and blocks, without a time limit, until the started process
// has ended.
//
// `commandLine` is a Windows command line: its first token is what the program sees as its own
// name, and the program splits the rest by its own rules. On Windows it is passed unchanged and
// may be written into while the start runs; the POSIX build splits it by the Windows
// argument rules (see WindowsCommandLine.h) into the new process's argv.
//
// `workingFolder` becomes the new process's current folder; empty keeps the caller's. The
// environment is inherited. The process gets no console window (Windows) and inherits no
// handles that are not already marked inheritable.
//
// Returns false when the process could not be started (missing or unusable program, bad working
// folder, command line longer than the system takes); true once the started process has ended,
// whatever its exit code.
bool StartAndWait(const std::string& program, std::string& commandLine,
                  const std::string& workingFolder);

} // namespace calvento::process
