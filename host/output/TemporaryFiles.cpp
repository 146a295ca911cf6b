/*
 * Keeps one list of paths for the whole process behind one mutex. Add and Forget edit it under the
 * lock, a Guard holds the same lock for longer, and RemoveAllAndHold takes it and never gives it
 * back.
 */
#include "host/output/TemporaryFiles.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace calvento::host
{
namespace
{

struct List
{
    // Recursive, since a thread that holds a Guard can still call Add and Forget.
    std::recursive_mutex mutex;
    std::vector<std::string> paths;
};

// Never destroyed: another thread may still use it while the process ends.
List& TheList()
{
    static List* list = new List;
    return *list;
}

} // namespace

void TemporaryFiles::Add(const std::string& path)
{
    List& list = TheList();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    list.paths.push_back(path);
}

void TemporaryFiles::Forget(const std::string& path)
{
    List& list = TheList();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    const auto found = std::find(list.paths.begin(), list.paths.end(), path);
    if (found != list.paths.end())
    {
        list.paths.erase(found);
    }
}

void TemporaryFiles::RemoveAllAndHold()
{
    List& list = TheList();
    // From here on, another thread's Add, Forget or Guard blocks until the process ends.
    list.mutex.lock(); // never unlocked
    for (const std::string& path : list.paths)
    {
        std::remove(path.c_str());
    }
    list.paths.clear();
}

TemporaryFiles::Guard::Guard()
{
    TheList().mutex.lock();
}

TemporaryFiles::Guard::~Guard()
{
    TheList().mutex.unlock();
}

} // namespace calvento::host
