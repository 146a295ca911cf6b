/*
 * Serves small reads from a 64 KiB window of the file, refilled from the requested offset on a
 * miss; reads above 32 KiB bypass the window and leave it empty.
 */
#include "host/audio/ChunkCursor.h"

#include "host/audio/WavFormat.h"

#include <cstring>

namespace calvento::host
{
namespace
{

constexpr size_t kBufferBytes = 64 * 1024;

} // namespace

bool ChunkCursor::fill(int64_t offset)
{
    mBuffer.resize(kBufferBytes);
    if (wav::Seek(mFile, offset, SEEK_SET) != 0)
    {
        // mStart still holds the old offset here, so a buffer left at full size would pass
        // readAt's range test with wrong bytes.
        mBuffer.clear();
        return false;
    }
    const size_t got = std::fread(mBuffer.data(), 1, kBufferBytes, mFile);
    mBuffer.resize(got);
    mStart = offset;
    return got > 0;
}

bool ChunkCursor::readAt(int64_t offset, void* out, size_t count)
{
    auto* target = static_cast<unsigned char*>(out);
    if (count > kBufferBytes / 2)
    {
        // Large bodies go straight from the file.
        mBuffer.clear();
        return wav::Seek(mFile, offset, SEEK_SET) == 0 &&
               std::fread(target, 1, count, mFile) == count;
    }
    const auto inBuffer = [&]
    {
        return offset >= mStart && offset + static_cast<int64_t>(count) <=
                                       mStart + static_cast<int64_t>(mBuffer.size());
    };
    // A refill near the file's end can come back short, hence the second test: 8 bytes wanted 4
    // before the end fail.
    if (!inBuffer() && (!fill(offset) || !inBuffer()))
    {
        return false;
    }
    std::memcpy(target, mBuffer.data() + (offset - mStart), count);
    return true;
}

} // namespace calvento::host
