#pragma once

// The outputs of one run (audio, saved state, report), each written under its temporary name,
// moved into place together: all of them or none. Before an output replaces a file, the file
// is kept under a temporary name (a hard link), so that a failed move later in the set can put
// it back. Every output is moved durably (flushed before the move, the move flushed after), so
// that a crash leaves the old file or the new one, whole; a replacement keeps the permissions,
// owner and group of the file it replaces.

#include "host/output/OutputFile.h"

#include <memory>
#include <string>
#include <vector>

namespace calvento::host
{

class OutputSet
{
public:
    // `file` (its temporary file complete) is moved in the order of the calls; it must
    // outlive commit().
    void add(OutputFile& file);
    // The same for a file the set keeps until it is destroyed.
    void add(std::unique_ptr<OutputFile> file);

    // Moves every file into place. On a failure the files moved before it are undone (the
    // files they replaced put back, new ones removed) and `error` says what failed and what
    // was undone, or what could not be.
    bool commit(std::string& error);

    // What the user should hear about a commit that succeeded (a replaced file's other
    // names); empty when nothing.
    const std::string& notes() const { return mNotes; }

private:
    std::vector<OutputFile*> mFiles;
    std::vector<std::unique_ptr<OutputFile>> mOwned;
    std::string mNotes;
};

} // namespace calvento::host
