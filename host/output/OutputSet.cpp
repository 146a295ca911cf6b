#include "host/output/OutputSet.h"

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
    auto backup = std::make_unique<OutputFile>(path, "keep");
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
        // The last move is never undone: it needs no copy.
        if (step.replaced && file != mFiles.back())
        {
            step.backup = KeepPrevious(file->finalPath());
        }
        // A file that replaces another (a recording rendered in place, an earlier output)
        // reaches the disk before the rename, and the rename before the next step.
        if (!file->commit(error, step.replaced))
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
