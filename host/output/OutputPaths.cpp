/*
 * Checks the files of a command in three passes and stops at the first problem with an exit code
 * and a message. The first pass compares identities, the second looks at what stands at each
 * output, and the third checks the folders, sweeps abandoned files and applies `noClobber`.
 * Sweeping deletes files, so it starts only after every file has passed the first two.
 */
#include "host/output/OutputPaths.h"

#include "host/output/HostSystem.h"
#include "host/output/OutputFile.h"

#include <filesystem>
#include <set>

namespace calvento::host
{
namespace
{

std::string Described(const NamedFile& file)
{
    return file.what + " (" + file.path + ")";
}

} // namespace

int CheckCommandFiles(const std::vector<NamedFile>& given, std::string& message, bool noClobber)
{
    std::vector<NamedFile> files;
    for (const NamedFile& file : given)
    {
        if (!file.path.empty() && file.path != "-")
            files.push_back(file);
    }
    std::vector<std::string> identities;
    for (const NamedFile& file : files)
    {
        // Identities find one file behind different spellings, such as "a.wav" and "./a.wav",
        // where comparing the texts would not. Inputs take part, so an output cannot name an
        // input.
        identities.push_back(FileIdentity(file.path));
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        for (size_t j = i + 1; j < files.size(); ++j)
        {
            if (identities[i] == identities[j])
            {
                // The hint about --in-place depends on the order of the list: it appears only when
                // IN stands before OUT.
                message = Described(files[i]) + " and " + Described(files[j]) +
                          " name the same file; nothing was written" +
                          (files[i].what == "IN" && files[j].what == "OUT"
                               ? " (to replace the input, use --in-place and no OUT)"
                               : "");
                return kExitUsage;
            }
        }
    }
    for (const NamedFile& file : files)
    {
        if (!file.output)
        {
            continue;
        }
        // Stays null for a path that is free or holds a regular file; any text here refuses the
        // output.
        const char* refusal = nullptr;
        switch (InspectOutputPath(file.path))
        {
        case OutputTarget::Missing:
        case OutputTarget::RegularFile:
            break;
        case OutputTarget::Link:
            refusal = "is a symbolic link; name the file it points to instead";
            break;
        case OutputTarget::Folder:
            refusal = "is a folder";
            break;
        case OutputTarget::NotAFile:
            refusal = "is not a regular file (a device, FIFO or socket)";
            break;
        }
        if (refusal != nullptr)
        {
            message = "cannot write " + Described(file) + ": it " + refusal +
                      "; it was left as it is and nothing was written";
            return kExitError;
        }
    }
    // Keyed by the folder's text: "a/x" and "a/y" sweep "a" once, while another spelling of that
    // folder only repeats the sweep.
    std::set<std::string> swept;
    for (const NamedFile& file : files)
    {
        if (!file.output)
        {
            continue;
        }
        // Comes before the sweep, which has to list this folder.
        if (!CheckOutputPlace(file.path, message))
        {
            return kExitError;
        }
        // What killed runs left beside this output goes now, once per folder.
        if (swept.insert(std::filesystem::u8path(file.path).parent_path().u8string()).second)
        {
            SweepAbandonedFiles(file.path);
        }
        if (noClobber && !CheckNotThere(file.path, message))
        {
            return kExitError;
        }
    }
    return kExitOk;
}

} // namespace calvento::host
