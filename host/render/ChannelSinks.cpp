/*
 * Gathers the blocks rendered for each channel and turns them into writes to the output's
 * AudioWriter. beginChannel() hands out a sink, the caller fills it through place() and write(),
 * and endChannel() ends its turn. With one channel the sink passes pieces to the writer while
 * rendering goes on; with more, nothing reaches the writer until finish() rewinds the raw files
 * and merges them block by block. The order of the beginChannel() calls therefore fixes the
 * channel order in the output.
 */
#include "host/render/ChannelSinks.h"

#include "host/audio/PieceMemory.h"
#include "host/output/OutputFile.h"
#include "host/output/TemporaryFiles.h"
#include "host/render/ChannelSource.h"
#include "host/terminal/Interruption.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace calvento::host
{
namespace
{

// Why a channel's temporary file beside `output` failed, in the user's terms: its folder gone
// (renamed or removed while the render ran), or the system's words for `error`.
std::string WhyNoChannelFile(const std::string& output, int error)
{
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    std::error_code ignored;
    // The parent path of a bare name such as "out.wav" is empty, so the current folder is checked
    // in its place.
    if (error == ENOENT && !std::filesystem::is_directory(folder.empty() ? "." : folder, ignored))
        return "its folder " + folder.string() + " is gone (renamed or removed during the render)";
    return std::strerror(error);
}

} // namespace

// Collects blocks into large pieces for the output file; flush() writes the rest. Blocks
// rendered into place() land in the piece directly.
class ChannelSinks::WriterSink final : public ChannelSink
{
public:
    // Pieces of `pieceFrames` frames (more when a block is larger) go to `writer`.
    WriterSink(AudioWriter& writer, int64_t pieceFrames)
        : mWriter(writer), mPieceFrames(pieceFrames)
    {
    }

    // Returns the first free position after the pending samples without counting them; only
    // write() does that. A later place() or write() may reallocate the buffer and leave this
    // pointer dangling.
    float* place(int64_t frames) override
    {
        reserve(frames);
        return mPending.as<float>() + mCount;
    }
    bool write(const float* samples, int64_t frames, std::string& error) override
    {
        // Samples at this address were rendered in place, and place() has already made the room;
        // from anywhere else they are copied in.
        if (samples != mPending.as<float>() + mCount)
        {
            reserve(frames);
            std::memcpy(mPending.as<float>() + mCount, samples,
                        static_cast<size_t>(frames) * sizeof(float));
        }
        mCount += frames;
        // Between calls mCount stays below mPieceFrames: a block that reaches it sends everything
        // pending to the writer.
        return mCount < mPieceFrames || flush(error);
    }
    bool flush(std::string& error)
    {
        const bool ok = mWriter.write(mPending.as<float>(), mCount, error);
        // The count drops to zero even when the writer fails, so those samples are not offered
        // again.
        mCount = 0;
        return ok;
    }

private:
    // Room for `frames` more samples after the pending ones.
    void reserve(int64_t frames)
    {
        if (mCount + frames <= mCapacity)
        {
            return;
        }
        // Fewer than mPieceFrames samples wait before a block, so room for one block beyond a full
        // piece lets equal blocks share a single allocation. Pieces of 65536 and blocks of 512
        // give 66048 samples.
        const int64_t capacity = std::max(mCount + frames, mPieceFrames + frames);
        PieceBuffer larger(static_cast<size_t>(capacity) * sizeof(float));
        if (mCount > 0)
        {
            std::memcpy(larger.as<float>(), mPending.as<float>(),
                        static_cast<size_t>(mCount) * sizeof(float));
        }
        mPending = std::move(larger);
        mCapacity = capacity;
    }

    AudioWriter& mWriter;
    int64_t mPieceFrames;
    PieceBuffer mPending;
    int64_t mCount = 0;    // samples waiting in mPending
    int64_t mCapacity = 0; // samples mPending holds
};

// One channel's samples as raw floats in a temporary file beside the output.
class ChannelSinks::RawFile final : public ChannelSink
{
public:
    RawFile(const std::string& output, int channel)
        : mFile(output, "ch" + std::to_string(channel)), mChannel(channel)
    {
    }
    // The body runs before mFile is destroyed, so the stream is closed by the time the file is
    // removed.
    ~RawFile() override { closeFile(); }

    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool create(std::string& error)
    {
        TemporaryFiles::Guard guard;
        mStream = std::fopen(mFile.temporaryPath().c_str(), "w+b");
        if (mStream == nullptr)
        {
            error = "cannot keep channel " + std::to_string(mChannel + 1) + " beside " +
                    mFile.finalPath() + ": " + WhyNoChannelFile(mFile.finalPath(), errno);
            return false;
        }
        // The buffer has to be set before the first transfer on the stream; 65536 floats make it
        // 262144 bytes.
        std::setvbuf(mStream, nullptr, _IOFBF,
                     static_cast<size_t>(kTransferFrames) * sizeof(float));
        return true;
    }
    float* place(int64_t frames) override
    {
        // The block grows to the largest size asked for and keeps it. Each call hands out the same
        // start, so write() must store a block before the next one is rendered.
        if (static_cast<int64_t>(mBlock.size()) < frames)
        {
            mBlock.resize(static_cast<size_t>(frames));
        }
        return mBlock.data();
    }
    bool write(const float* samples, int64_t frames, std::string& error) override
    {
        const size_t count = static_cast<size_t>(frames);
        if (std::fwrite(samples, sizeof(float), count, mStream) != count)
        {
            error = "cannot keep channel " + std::to_string(mChannel + 1) + " beside " +
                    mFile.finalPath() + ": " + WhyNoChannelFile(mFile.finalPath(), errno);
            return false;
        }
        return true;
    }
    bool rewind(std::string& error)
    {
        // The stream turns from writing to reading here, which C allows only after a flush or a
        // reposition. The flush also brings out write errors for samples still in the buffer.
        if (std::fflush(mStream) != 0 || std::fseek(mStream, 0, SEEK_SET) != 0)
        {
            error = "cannot read back channel " + std::to_string(mChannel + 1) + " kept beside " +
                    mFile.finalPath();
            return false;
        }
        return true;
    }
    bool read(float* samples, int64_t frames, std::string& error)
    {
        const size_t count = static_cast<size_t>(frames);
        // A short read is a failure even at the end of the file: each channel must hold at least
        // the frames given to finish().
        if (std::fread(samples, sizeof(float), count, mStream) != count)
        {
            error = "cannot read back channel " + std::to_string(mChannel + 1) + " kept beside " +
                    mFile.finalPath();
            return false;
        }
        return true;
    }

private:
    void closeFile()
    {
        if (mStream != nullptr)
        {
            std::fclose(mStream);
            mStream = nullptr;
        }
    }

    OutputFile mFile; // never committed: removed with this object
    int mChannel;     // from 0
    std::FILE* mStream = nullptr;
    std::vector<float> mBlock; // what place() hands out
};

ChannelSinks::ChannelSinks(AudioWriter& writer, std::string outputPath, int channels,
                           int64_t expectedFrames)
    : mWriter(writer), mOutputPath(std::move(outputPath)), mChannels(channels)
{
    if (mChannels <= 1)
    {
        mDirect = std::make_unique<WriterSink>(mWriter, PieceFrames(expectedFrames));
    }
}

// Defined here, where WriterSink and RawFile are complete types, because the unique_ptr members
// need that to delete them.
ChannelSinks::~ChannelSinks() = default;

ChannelSink* ChannelSinks::beginChannel(int channel, std::string& error)
{
    if (mDirect != nullptr)
    {
        return mDirect.get();
    }
    auto file = std::make_unique<RawFile>(mOutputPath, channel);
    if (!file->create(error))
    {
        return nullptr;
    }
    mRawFiles.push_back(std::move(file));
    // The pointer survives growth of the vector, which moves only the owning pointers, and is
    // valid until finish() clears them.
    return mRawFiles.back().get();
}

bool ChannelSinks::endChannel(std::string& error)
{
    return mDirect == nullptr || mDirect->flush(error);
}

bool ChannelSinks::finish(int64_t frames, Progress& progress, std::string& error)
{
    if (mDirect != nullptr)
    {
        return true;
    }
    const bool ok = interleave(frames, progress, error);
    mRawFiles.clear();
    return ok;
}

bool ChannelSinks::interleave(int64_t frames, Progress& progress, std::string& error)
{
    progress.setLabel("writing output");
    const int count = static_cast<int>(mRawFiles.size());
    const int64_t block = kTransferFrames;
    std::vector<float> channel(static_cast<size_t>(block));
    std::vector<float> interleaved(static_cast<size_t>(block * count));
    for (auto& file : mRawFiles)
    {
        if (!file->rewind(error))
        {
            return false;
        }
    }
    for (int64_t done = 0; done < frames;)
    {
        if (InterruptRequested())
        {
            error = "interrupted";
            return false;
        }
        // The last block may be shorter: 150000 frames go out as 65536, 65536 and 18928.
        const int64_t now = std::min(block, frames - done);
        for (int c = 0; c < count; ++c)
        {
            if (!mRawFiles[static_cast<size_t>(c)]->read(channel.data(), now, error))
            {
                return false;
            }
            for (int64_t f = 0; f < now; ++f)
            {
                // Each frame takes `count` adjacent slots: with two channels, frame 3 of channel 1
                // lands at index 7.
                interleaved[static_cast<size_t>(f * count + c)] = channel[static_cast<size_t>(f)];
            }
        }
        if (!mWriter.write(interleaved.data(), now, error))
        {
            return false;
        }
        done += now;
        progress.advance(now);
    }
    return true;
}

} // namespace calvento::host
