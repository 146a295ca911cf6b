#pragma once

// What the validator measures of its own process while it loads, uses and unloads the
// plug-in: heap bytes in use, resident memory, open handles, GDI objects and whether a library
// is still mapped. One file per platform (ProcessProbePosix.cpp, ProcessProbeWin.cpp).

#include <cstdint>
#include <string>

namespace calvento::host::validate
{

// Called first thing in the program, with its arguments: makes the heap's count steady. With
// glibc the program starts itself again (same arguments) with the per-thread caches off and one
// arena for all threads, since chunks a thread keeps cached count as bytes in use and fill up
// slowly over many cycles. Returns (and the program goes on as it is) where nothing is needed or
// the start fails.
void PrepareHeapCount(char** argv);
// Bytes the C heap has handed out and not taken back (every module of the process shares
// it); -1 where it cannot be told.
int64_t HeapBytesInUse();
// Resident memory of the process in bytes; -1 where unknown or meaningless (sanitizer builds).
int64_t ResidentBytes();
// Open file descriptors (POSIX) or kernel handles (Windows); -1 where unknown.
int64_t OpenHandles();
// GDI objects of the process (Windows); -1 elsewhere.
int64_t GdiObjects();
// True while the library loaded from `path` is still mapped into the process.
bool LibraryMapped(const std::string& path);

} // namespace calvento::host::validate
