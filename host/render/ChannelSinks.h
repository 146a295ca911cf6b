#pragma once

// Where the rendered samples of a render's channels go. A mono output takes them straight,
// collected into large pieces; for more channels each channel goes into a temporary file of
// raw floats beside the output, and a last pass interleaves those files into the output.

#include "host/audio/AudioFile.h"
#include "host/driver/OfflinePasses.h"
#include "host/terminal/Progress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace calvento::host
{

// The sink of one channel: the offline passes render into it.
using ChannelSink = BlockSink;

class ChannelSinks
{
public:
    // `writer` writes the output of `channels` channels whose final path is `outputPath`;
    // the temporary files are made beside that path. `expectedFrames`, the input's length
    // (-1 when unknown), sizes the pieces a mono output collects. `writer` must outlive this
    // object.
    ChannelSinks(AudioWriter& writer, std::string outputPath, int channels,
                 int64_t expectedFrames = -1);
    ~ChannelSinks();

    ChannelSinks(const ChannelSinks&) = delete;
    ChannelSinks& operator=(const ChannelSinks&) = delete;

    // The sink for `channel`; the channels come in order, one at a time. Null with a message
    // when the channel's temporary file cannot be created.
    ChannelSink* beginChannel(int channel, std::string& error);
    // Whether the samples go straight to the writer (a mono output), without temporary files.
    bool writesDirectly() const { return mDirect != nullptr; }
    // Completes the channel begun last: a mono output gets what its sink still holds.
    bool endChannel(std::string& error);
    // Writes the first `frames` frames of every temporary file, interleaved, into the output
    // and removes the temporary files. Nothing to do for a mono output.
    bool finish(int64_t frames, Progress& progress, std::string& error);

private:
    class WriterSink;
    class RawFile;

    bool interleave(int64_t frames, Progress& progress, std::string& error);

    AudioWriter& mWriter;
    std::string mOutputPath;
    int mChannels;
    std::unique_ptr<WriterSink> mDirect; // mono output only
    std::vector<std::unique_ptr<RawFile>> mRawFiles;
};

} // namespace calvento::host
