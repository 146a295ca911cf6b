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

// What the system says of an existing file, for telling whether it changed and for giving a
// replacement what the file had.
struct FileFacts
{
    bool exists = false;
    std::string identity; // as FileIdentity
    unsigned long long size = 0;
    long long modified = 0;  // modification time, in the system's finest unit
    unsigned long links = 1; // names (hard links) the file has
};
FileFacts InspectFile(const std::string& path);

// Gives `replacement` (a complete temporary file) what the file at `original` has beside its
// content, where the system allows: POSIX permissions, owner and group; Windows attributes
// (but read-only) and security descriptor. Nothing when `original` does not exist.
void KeepFileAccess(const std::string& original, const std::string& replacement);

// An unnamed file in `folder` (Linux: O_TMPFILE), which nothing can leave behind: a process
// that ends, however it ends, takes it with it. Answers a handle, and in `path` a name that
// opens the same file (for writers that take a path); -1 where the system or the file system
// has no unnamed files.
int OpenUnnamedFile(const std::string& folder, std::string& path);
// Gives the unnamed file `handle` the name `path` (a name that does not exist yet). False
// with the system's reason in `error`.
bool NameUnnamedFile(int handle, const std::string& path, std::string& error);
void CloseUnnamedFile(int handle);

// Whether the process `id` of this machine still runs (true when that cannot be told).
bool ProcessRuns(unsigned long id);
unsigned long ThisProcess();
// A short text that tells this machine from others sharing a folder (a hash of its name).
std::string MachineTag();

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
