#pragma once

// The input of a render, one channel at a time: the file is read in large pieces and one
// channel of each piece is handed out in host blocks. Every pass over a channel reads the
// file again, so memory stays the same whatever the file's length.

#include "host/audio/AudioFile.h"
#include "host/audio/PieceMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calvento::host
{

// Frames read from or written to a file at a time: larger than a host block, so that the
// files see few large transfers; the buffers stay this size whatever the file's length.
constexpr int64_t kTransferFrames = 65536;

// The frames of a piece for a file of `fileFrames` frames (-1 when unknown): kTransferFrames,
// or the whole file when it is shorter, so that a short file's buffers are as small as it is.
int64_t PieceFrames(int64_t fileFrames);

class ChannelSource
{
public:
    // `reader` stays owned by the caller and must outlive the source.
    ChannelSource(AudioReader& reader, int blockFrames);

    // Moves back to the first frame for the next pass.
    bool rewind(std::string& error);

    // The next block of `channel` into channelBlock(); answers its frames, 0 at the end and
    // -1 on a read error.
    int64_t next(int channel, std::string& error);

    // The block that next() answered, valid until the next call. A mono file's blocks are
    // handed out where they were read, without a copy.
    float* channelBlock() { return mBlock; }

private:
    AudioReader& mReader;
    int mChannels;
    int64_t mChunkFrames;
    PieceBuffer mInterleaved;    // mChunkFrames frames of every channel
    std::vector<float> mChannel; // files of several channels only
    float* mBlock = nullptr;
    int mBlockFrames;
    int64_t mAvailable = 0;
    int64_t mUsed = 0;
};

} // namespace calvento::host
