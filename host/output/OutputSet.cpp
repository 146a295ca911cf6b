#include "host/output/OutputSet.h"

#include "host/output/HostSystem.h"
#include "host/output/TemporaryFiles.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

// One output moved into place, and how to undo that.
struct Moved
{
    OutputFile* file = nullptr;
    bool replaced = false;              // a file was at the final path before
    std::unique_ptr<OutputFile> backup; // that file, when it could be kept
};

bool Exists(const std::string& path)
{
    std::error_code code;
    return fs::exists(fs::symlink_status(path, code));
}

// Keeps the file at `path` under a temporary name beside it; null when it cannot be kept.
std::unique_ptr<OutputFile> KeepPrevious(const std::string& path)
{
    auto backup = std::make_unique<OutputFile>(path, "keep", false);
    std::error_code code;
    fs::create_hard_link(path, backup->temporaryPath(), code);
    return code ? nullptr : std::move(backup);
}

// Undoes `moved` from the last to the first; a text naming what was done.
std::string Undo(std::vector<Moved>& moved)
{
    std::string done;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
    {
        const std::string& path = it->file->finalPath();
        std::string step;
        std::string ignored;
        if (!it->replaced)
        {
            step = std::remove(path.c_str()) == 0 ? "removed " + path : "could not remove " + path;
        }
        else if (it->backup != nullptr && it->backup->commit(ignored))
        {
            step = "put the previous " + path + " back";
        }
        else
        {
            step = "could not put the previous " + path + " back";
        }
        done += (done.empty() ? "" : ", ") + step;
    }
    return done;
}

} // namespace

void OutputSet::add(OutputFile& file)
{
    mFiles.push_back(&file);
}

void OutputSet::add(std::unique_ptr<OutputFile> file)
{
    add(*file);
    mOwned.push_back(std::move(file));
}

bool OutputSet::commit(std::string& error)
{
    // An interrupted run cannot remove temporary files in the middle of the moves.
    TemporaryFiles::Guard guard;
    std::vector<Moved> moved;
    for (OutputFile* file : mFiles)
    {
        Moved step;
        step.file = file;
        step.replaced = Exists(file->finalPath());
        if (step.replaced)
        {
            // Other names of the file (hard links) keep the earlier content: the file is
            // replaced, not written through, so that a failure never leaves it half-written.
            const FileFacts facts = InspectFile(file->finalPath());
            if (facts.links > 1)
            {
                mNotes += (mNotes.empty() ? "" : "\n") + std::string("note: ") + file->finalPath() +
                          " had " + std::to_string(facts.links - 1) + " other name" +
                          (facts.links > 2 ? "s" : "") +
                          " (hard links); the new file replaces this name only, the others "
                          "keep the earlier content";
            }
        }
        // The last move is never undone: it needs no copy.
        if (step.replaced && file != mFiles.back())
        {
            step.backup = KeepPrevious(file->finalPath());
        }
        // Every output reaches the disk before its rename, and the rename before the next
        // step, so that a crash leaves the old file or the new one, whole, and never an empty
        // name.
        if (!file->commit(error, true))
        {
            if (!moved.empty())
            {
                error += "; undone: " + Undo(moved);
            }
            return false;
        }
        moved.push_back(std::move(step));
    }
    return true;
}

} // namespace calvento::host
