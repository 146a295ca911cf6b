/*
 * Takes the process's counts from the allocator and from Linux's /proc, with -1 standing for a
 * count that cannot be had. PrepareHeapCount has to run before the counts are taken, since it
 * restarts the program under allocator settings that glibc reads only at start-up. In sanitizer
 * builds the heap count comes from the sanitizer and the restart is left out.
 */
#include "host/validate/ProcessProbe.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator answers for the heap (their runtime exports it; GCC ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define CALVENTO_SANITIZER_HEAP 1
#endif

namespace calvento::host::validate
{

void PrepareHeapCount(char** argv)
{
#if defined(__GLIBC__) && !defined(CALVENTO_SANITIZER_HEAP)
    constexpr const char* kSteadyHeap = "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=1";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // The restarted program finds its own setting here and goes on; without this test it would
    // restart for ever.
    if (tunables != nullptr && std::strstr(tunables, kSteadyHeap) != nullptr)
        return;
    std::string value = kSteadyHeap;
    if (tunables != nullptr && *tunables != '\0')
        value = std::string(tunables) + ":" + value;
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    // execv returns only when it fails, so the lines after it put the environment back as it was.
    execv("/proc/self/exe", argv);
    unsetenv("GLIBC_TUNABLES");
    if (tunables != nullptr)
        setenv("GLIBC_TUNABLES", tunables, 1);
#else
    (void)argv;
#endif
}

int64_t HeapBytesInUse()
{
#ifdef CALVENTO_SANITIZER_HEAP
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are missing from uordblks and are added through
    // hblkhd.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

int64_t ResidentBytes()
{
#ifdef CALVENTO_SANITIZER_HEAP
    // A sanitizer's allocator keeps freed memory resident (quarantine, shadow), so resident
    // memory says nothing about leaks there; the heap count above does.
    return -1;
#endif
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return -1;
    long size = 0;
    long resident = 0;
    // Both fields are in pages: 2500 resident pages of 4096 bytes make 10240000.
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

int64_t OpenHandles()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    int64_t count = 0;
    while (const dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    return count - 1; // the folder's own descriptor
}

int64_t GdiObjects()
{
    return -1;
}

bool LibraryMapped(const std::string& path)
{
    char resolved[PATH_MAX];
    // The kernel lists files by resolved path, so links must be followed before comparing.
    if (realpath(path.c_str(), resolved) == nullptr)
        return false;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return false;
    char line[PATH_MAX + 256];
    bool found = false;
    const size_t length = std::strlen(resolved);
    while (!found && std::fgets(line, sizeof line, maps) != nullptr)
    {
        const char* name = std::strchr(line, '/');
        // The name must end where the path does, so lib.so does not match lib.so.1; the space
        // admits the " (deleted)" that Linux appends to a removed file.
        found = name != nullptr && std::strncmp(name, resolved, length) == 0 &&
                (name[length] == '\n' || name[length] == '\0' || name[length] == ' ');
    }
    std::fclose(maps);
    return found;
}

} // namespace calvento::host::validate
