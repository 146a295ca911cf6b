/*
 * Reads interleaved frames in chunks and picks one channel out of them per pass. next() refills
 * the chunk once it is used up and advances a position that all channels share, so a caller takes
 * one channel to its end, calls rewind() and then starts another.
 */
#include "host/render/ChannelSource.h"

#include <algorithm>

namespace calvento::host
{

int64_t PieceFrames(int64_t fileFrames)
{
    return fileFrames > 0 ? std::min(fileFrames, kTransferFrames) : kTransferFrames;
}

ChannelSource::ChannelSource(AudioReader& reader, int blockFrames)
    : mReader(reader), mChannels(reader.info().channels),
      mChunkFrames(std::max<int64_t>(blockFrames, PieceFrames(reader.info().frames))),
      mInterleaved(static_cast<size_t>(mChunkFrames) * static_cast<size_t>(mChannels) *
                   sizeof(float)),
      mChannel(mChannels > 1 ? static_cast<size_t>(blockFrames) : 0), mBlockFrames(blockFrames)
{
}

bool ChannelSource::rewind(std::string& error)
{
    // Marks the chunk as used up, so that next() reads from the file again instead of handing out
    // old frames.
    mAvailable = 0;
    mUsed = 0;
    return mReader.rewind(error);
}

int64_t ChannelSource::next(int channel, std::string& error)
{
    if (mUsed == mAvailable)
    {
        mAvailable = mReader.read(mInterleaved.as<float>(), mChunkFrames, error);
        mUsed = 0;
        if (mAvailable <= 0)
        {
            const int64_t result = mAvailable;
            mAvailable = 0;
            return result;
        }
    }
    // A block never spans two chunks: 65536 frames in blocks of 1000 end with one of 536.
    const int64_t frames = std::min<int64_t>(mBlockFrames, mAvailable - mUsed);
    float* from = mInterleaved.as<float>() + mUsed * mChannels + channel;
    if (mChannels == 1)
    {
        mBlock = from;
    }
    else
    {
        for (int64_t frame = 0; frame < frames; ++frame)
        {
            mChannel[static_cast<size_t>(frame)] = from[frame * mChannels];
        }
        mBlock = mChannel.data();
    }
    mUsed += frames;
    return frames;
}

} // namespace calvento::host
