#pragma once

// Reads a file's chunk headers and small bodies through a buffer of its own, so that walking a
// file of many small chunks costs one read per buffer, not a seek and a read per chunk.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace calvento::host
{

class ChunkCursor
{
public:
    // `file` stays the caller's; the cursor moves its position.
    explicit ChunkCursor(std::FILE* file) : mFile(file) {}

    // Reads `count` bytes at `offset` into `out`. False when the file ends before them or a
    // read fails.
    bool readAt(int64_t offset, void* out, size_t count);

private:
    bool fill(int64_t offset);

    std::FILE* mFile;
    std::vector<unsigned char> mBuffer;
    int64_t mStart = 0; // the file offset of mBuffer[0]
};

} // namespace calvento::host
