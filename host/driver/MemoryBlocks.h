#pragma once

// The offline passes over samples held in memory: a selection handed out in blocks of the
// sizes a workstation chooses, and a buffer the rendered blocks land in.

#include "host/driver/OfflinePasses.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calvento::host
{

// `frames` samples from `data` in blocks of `sizes` in turn: the last size repeats until the
// selection ends, and the last block is cut to what is left. `data` stays the caller's.
class MemoryBlocks final : public BlockSource
{
public:
    MemoryBlocks(const float* data, int64_t frames, std::vector<int> sizes);

    bool rewind(std::string& error) override;
    int64_t next(const float*& block, std::string& error) override;

private:
    const float* mData;
    int64_t mFrames;
    std::vector<int> mSizes;
    size_t mNextSize = 0;
    int64_t mAt = 0;
};

// Rendered blocks, one after another, into `data`, which must hold the frames rendered. Blocks
// rendered into place() stay where they are.
class MemorySink final : public BlockSink
{
public:
    explicit MemorySink(float* data) : mData(data) {}

    float* place(int64_t frames) override;
    bool write(const float* samples, int64_t frames, std::string& error) override;

private:
    float* mData;
    int64_t mAt = 0;
};

} // namespace calvento::host
