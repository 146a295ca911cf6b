#pragma once

// Every temporary file of this process that is neither moved into place nor removed yet, so
// that an interrupted render can remove them from another thread before the process ends.
// OutputFile adds and forgets its own; code that creates or moves a listed file holds a
// Guard meanwhile, so that the removal never runs between a file's creation and its use.

#include <string>

namespace calvento::host
{

class TemporaryFiles
{
public:
    // [any thread]
    static void Add(const std::string& path);
    // [any thread] Takes `path` off the list (the file was moved into place or removed).
    static void Forget(const std::string& path);

    // [any thread] Removes every listed file and keeps the list locked for good, so that no
    // file is created after: called just before the process ends at once.
    static void RemoveAllAndHold();

    // Holds the list (the same thread may hold it several times).
    class Guard
    {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };
};

} // namespace calvento::host
