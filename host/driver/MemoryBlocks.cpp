/*
 * Walks caller-owned float buffers by a running offset: the source hands out pointers into its
 * buffer, the sink appends to its own.
 */
#include "host/driver/MemoryBlocks.h"

#include <algorithm>

namespace calvento::host
{

MemoryBlocks::MemoryBlocks(const float* data, int64_t frames, std::vector<int> sizes)
    : mData(data), mFrames(frames), mSizes(std::move(sizes))
{
    // An empty list would make size() - 1 in next() wrap around.
    if (mSizes.empty())
        mSizes.push_back(1);
}

bool MemoryBlocks::rewind(std::string& /*error*/)
{
    mNextSize = 0;
    mAt = 0;
    return true;
}

int64_t MemoryBlocks::next(const float*& block, std::string& /*error*/)
{
    if (mAt >= mFrames)
        return 0;
    // Sizes {4, 8} over 15 frames give 4, 8, then 8 cut to 3.
    const int size = mSizes[std::min(mNextSize++, mSizes.size() - 1)];
    const int64_t length = std::min<int64_t>(size, mFrames - mAt);
    block = mData + mAt;
    mAt += length;
    return length;
}

float* MemorySink::place(int64_t /*frames*/)
{
    return mData + mAt;
}

bool MemorySink::write(const float* samples, int64_t frames, std::string& /*error*/)
{
    if (samples != mData + mAt)
        std::copy(samples, samples + frames, mData + mAt);
    mAt += frames;
    return true;
}

} // namespace calvento::host
