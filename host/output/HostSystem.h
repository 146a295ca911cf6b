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
// `durable`: `from` is flushed to the disk before the move and the move itself after it
// (POSIX: fsync of the file, then of the folder; Windows: FlushFileBuffers, then MoveFileEx
// with MOVEFILE_WRITE_THROUGH), so that a crash at any moment leaves the old `to` or the new
// one, whole.
bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error,
                  bool durable = false);

// A text that is the same for two paths exactly when they name the same file, after links
// and relative parts: the file's own identity (device and file number, POSIX; volume and
// file index, Windows) when it exists, else its folder's identity and its name. The path
// itself when neither can be found.
std::string FileIdentity(const std::string& path);

// What stands at an output's path, looked at without opening it (a FIFO is never waited on)
// and without following a link.
enum class OutputTarget
{
    Missing,
    RegularFile,
    Link, // a symbolic link (a reparse point on Windows)
    Folder,
    NotAFile, // a device, FIFO, socket or anything else
};
OutputTarget InspectOutputPath(const std::string& path);

// Puts standard output in binary mode, so that JSON reaches files and pipes byte for byte
// (no line-end translation on Windows; nothing to do elsewhere).
void SetStdoutBinary();

} // namespace calvento::host
