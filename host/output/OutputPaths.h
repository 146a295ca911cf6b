#pragma once

// The files a command names, checked before anything is read or written: no two of them may be
// the same file (after links and relative parts), an output must be a regular file or not
// exist yet, and its folder must take it. A link as an output is refused (the output would
// replace the link itself).

#include "host/output/ExitStatus.h"

#include <string>
#include <vector>

namespace calvento::host
{

struct NamedFile
{
    std::string what; // how the command line names it: "IN", "OUT", "--report", ...
    std::string path;
    bool output = false;
};

// kExitUsage when two files are the same file (the message names both); kExitError when an
// output exists and is not a regular file, or is a link (the message says what it is and
// that it was left as it is), when its folder is missing or not writable, or, with
// `noClobber`, when it exists; kExitOk otherwise. The temporary files that killed runs left
// in the outputs' folders are removed on the way. "-" (standard output) is no file.
int CheckCommandFiles(const std::vector<NamedFile>& files, std::string& message,
                      bool noClobber = false);

} // namespace calvento::host
