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
    // output apart (e.g. "ch1").
    explicit OutputFile(std::string finalPath, const std::string& tag = "part");
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryPath() const { return mTemporary; }
    const std::string& finalPath() const { return mFinal; }

    // Writes `size` bytes of `data` as the whole temporary file. False with a message naming
    // the final path on failure.
    bool write(const void* data, size_t size, std::string& error);

    // Moves the temporary file onto the final path; `durable` flushes the file to the disk
    // before and the move after (MoveFileOnto). False with a message on failure (the
    // temporary file is then removed by the destructor).
    bool commit(std::string& error, bool durable = false);

private:
    std::string mFinal;
    std::string mTemporary;
    bool mCommitted = false;
};

// Whether a file can be made at `path`, told before any work is done: the folder it names
// (or the current one) exists, is a folder and, on POSIX, is writable; `path` itself is not a
// folder. False with "cannot write PATH: the folder X does not exist" (or why not) in `error`.
bool CheckOutputPlace(const std::string& path, std::string& error);

} // namespace calvento::host
