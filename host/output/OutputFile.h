#pragma once

// An output written under a temporary name beside its final path and moved into place by
// commit(), so that a failed run leaves no half-written file. Without commit() the
// destructor removes the temporary file. The temporary name is on the TemporaryFiles list
// until then. OutputSet moves several outputs into place together.

#include <cstddef>
#include <string>

namespace calvento::host
{

class OutputFile
{
public:
    // `finalPath` is not touched until commit(). `tag` tells the temporary files of one
    // output apart (e.g. "ch1"). `unnamed`: the temporary file has no name until commit()
    // where the system allows (OpenUnnamedFile), so that a killed process leaves nothing;
    // otherwise, and for a file that must have a name (a hard link's), its name is
    // recognisable ("OUT.cvt-<machine>-<process>-<hex>.<tag>.tmp") and later runs remove it
    // once its process has ended (SweepAbandonedFiles).
    explicit OutputFile(std::string finalPath, const std::string& tag = "part",
                        bool unnamed = true);
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The name that opens the temporary file (for an unnamed one, a name of the system's).
    const std::string& temporaryPath() const { return mTemporary; }
    const std::string& finalPath() const { return mFinal; }

    // Writes `size` bytes of `data` as the whole temporary file. False with a message naming
    // the final path on failure.
    bool write(const void* data, size_t size, std::string& error);

    // Moves the temporary file onto the final path; `durable` flushes the file to the disk
    // before and the move after (MoveFileOnto). A file it replaces gives it its permissions,
    // owner and group (KeepFileAccess). False with a message on failure (the temporary file
    // is then removed by the destructor).
    bool commit(std::string& error, bool durable = true);

private:
    std::string mFinal;
    std::string mNamed;     // the temporary file's name, when it has one
    std::string mTemporary; // mNamed, or the system's name of the unnamed file
    int mUnnamed = -1;      // the unnamed file's handle
    bool mHasName = false;  // mNamed exists (and is on the TemporaryFiles list)
    bool mCommitted = false;
};

// Removes the temporary files that renders of this machine left in the folder of `path` (or
// in `path` itself, when it is a folder) and whose processes have ended: a render that was
// killed or lost its power. Files of running processes and of other machines are kept.
void SweepAbandonedFiles(const std::string& path);

// Whether a file can be made at `path`, told before any work is done: the folder it names
// (or the current one) exists, is a folder and, on POSIX, is writable; `path` itself is not a
// folder. False with "cannot write PATH: the folder X does not exist" (or why not) in `error`.
bool CheckOutputPlace(const std::string& path, std::string& error);

// For --no-clobber: false with "PATH exists, and --no-clobber keeps it: nothing was done" when
// anything stands at `path` (a file, a link, anything).
bool CheckNotThere(const std::string& path, std::string& error);

} // namespace calvento::host
