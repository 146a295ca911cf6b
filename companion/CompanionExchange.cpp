/*
 * Carries out one process request on the exchange file it names, rewriting that file in place. The
 * path, the open, the client's claim, the WAV layout, the settings and the length are checked in
 * turn, and a failure ends the job before any sample is written. The samples then run through
 * ProcessStream over FileSamples, which maps frame numbers to file positions. The header and the
 * final cut come last, both using the frame count that FileSamples kept.
 */
#include "companion/CompanionExchange.h"

#include "companion/CompanionDsp.h"
#include "companion/CompanionStream.h"
#include "companion/CompanionWav.h"
#include "companion/ExchangeFile.h"
#include "companion/ExchangePath.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the exchange file's samples are read and written as the machine's own floats"
#endif

namespace calvento::companion
{
namespace
{

const char* Describe(OpenResult result)
{
    switch (result)
    {
    case OpenResult::Opened:
        return "";
    case OpenResult::FolderNotReal:
        return "the Calvento DX folder is missing or is a link";
    case OpenResult::Missing:
        return "the input file does not exist";
    case OpenResult::NotRegular:
        return "the input is not a regular file";
    case OpenResult::Linked:
        return "the input file has more than one name (a hard link)";
    case OpenResult::NotOwned:
        return "the input file belongs to another user";
    case OpenResult::Moved:
        return "the input file was moved while it was opened";
    case OpenResult::Failed:
        // Falls to the general text below, which also serves a value that matches no case.
        break;
    }
    return "the input file cannot be opened for reading and writing";
}

// The file is exactly the plain 44-byte header followed by its samples.
bool isPlain(ExchangeFile& file, const WavLayout& layout, std::uint32_t frames)
{
    // Builds the header this file would be given and compares it byte for byte. The offset and
    // size tests come first, so the header is read only when they hold; a further chunk after the
    // samples makes the size differ and the file is not plain.
    const auto plain = FloatWavHeader(layout.sampleRate, 1, frames);
    unsigned char header[kExchangeHeaderSize];
    return layout.dataOffset == kExchangeHeaderSize &&
           file.size() == kExchangeHeaderSize + layout.dataBytes &&
           file.readAt(0, header, sizeof header) && std::equal(plain.begin(), plain.end(), header);
}

// The exchange file's samples: read from the data chunk, written after the plain header.
class FileSamples : public SampleStorage
{
public:
    // `dropLast`: the last frame is not written (a file fault for tests).
    FileSamples(ExchangeFile& file, std::uint64_t dataOffset, std::uint64_t frames, bool dropLast)
        : mFile(file), mDataOffset(dataOffset), mKept(dropLast && frames > 0 ? frames - 1 : frames)
    {
    }
    std::uint64_t kept() const { return mKept; }

    bool read(std::uint64_t first, float* samples, std::size_t count) override
    {
        return mFile.readAt(mDataOffset + first * 4, samples, count * 4);
    }
    bool write(std::uint64_t first, const float* samples, std::size_t count) override
    {
        // Frames past the kept count are reported as written, so dropping the last one does not
        // look like a write failure. With 10 frames and dropLast, 9 are kept: a block of 2
        // starting at frame 8 writes one frame.
        if (first >= mKept)
            return true;
        const std::uint64_t now = std::min<std::uint64_t>(count, mKept - first);
        return mFile.writeAt(kExchangeHeaderSize + first * 4, samples,
                             static_cast<std::size_t>(now * 4));
    }

private:
    ExchangeFile& mFile;
    const std::uint64_t mDataOffset;
    const std::uint64_t mKept;
};

ExchangeOutcome refused(std::string reason)
{
    // The defaults stay in place: done is false and frames is 0, so a caller can tell a refusal by
    // done alone.
    ExchangeOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

} // namespace

ExchangeOutcome ProcessExchangeFile(const ProcessRequest& request, const std::string& profileFolder,
                                    FileFault fault, std::uint32_t pauseMilliseconds,
                                    bool dropAbandoned)
{
    const CheckedPath checked = CheckExchangePath(request.input, profileFolder, NativePathStyle());
    if (!checked.accepted)
        return refused(checked.reason);

    ExchangeFile file;
    const OpenResult opened = file.open(profileFolder, checked.name);
    if (opened != OpenResult::Opened)
        return refused(Describe(opened));
    // Only Gone counts as abandoned; with another claim result the job goes on. The test has a
    // side effect, the touch, so a true answer must lead to giving up the job.
    const auto abandoned = [&]
    {
        if (!dropAbandoned || ClientClaimOf(profileFolder, checked.name) != ClientClaim::Gone)
            return false;
        file.touch();
        return true;
    };
    const char* const kAbandoned = "the client went away (its claim on the file ended) before "
                                   "the job was done; the file was not processed";
    if (abandoned())
        return refused(kAbandoned);

    WavLayout layout;
    const ByteReader read = [&file](std::uint64_t offset, void* data, std::size_t length)
    { return file.readAt(offset, data, length); };
    std::string reason = ReadWavLayout(read, file.size(), layout);
    // Each check runs only while the reason is still empty, because the layout can be relied on
    // only after the step before it succeeded.
    if (reason.empty())
        reason = CheckFloatMono(layout);
    if (reason.empty())
        reason = CheckSettings(request.settings, layout.sampleRate);
    if (!reason.empty())
        return refused(reason);

    // A mono float frame takes 4 bytes. The limit below also keeps the frame count within 32 bits,
    // which the casts to std::uint32_t further down need.
    const std::uint64_t frames = layout.dataBytes / 4;
    if (frames > kMaxExchangeFrames)
        return refused("the input file is too long");
    // The shortcut is closed when a fault is wanted, since the fault has to be written even if no
    // tool is on. A file that is not plain also goes on, to be rewritten with the plain header.
    if (fault == FileFault::None && !AnyToolOn(request.settings) &&
        isPlain(file, layout, static_cast<std::uint32_t>(frames)))
    {
        ExchangeOutcome outcome; // nothing to change: the file already is the answer
        outcome.done = true;
        outcome.frames = static_cast<std::size_t>(frames);
        return outcome;
    }

    try
    {
        // Written from the plain header's end on, never ahead of what is read: the data
        // starts at the header's end or later.
        FileSamples samples(file, layout.dataOffset, frames, fault == FileFault::OneFrameShort);
        const auto beforeWriting = [&]() -> std::string
        {
            // The pause comes before the claim is tested again, so a client that leaves during it
            // is still noticed.
            if (pauseMilliseconds > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
            return abandoned() ? kAbandoned : std::string();
        };
        reason = ProcessStream(samples, frames, layout.sampleRate, request.settings, beforeWriting);
        if (!reason.empty())
            return refused(reason);

        const std::uint64_t written = samples.kept();
        // The header is built from the kept count, not from the frames read, so it agrees with the
        // length the file is cut to.
        auto header = FloatWavHeader(layout.sampleRate, 1, static_cast<std::uint32_t>(written));
        if (fault == FileFault::WrongHeader)
        {
            // Bytes 22 to 35 also hold the sample rate and the bits per sample, which are the same
            // in both headers. The size fields lie outside this range, so the frame count of 0
            // given here does not reach the file.
            const auto twoChannels = FloatWavHeader(layout.sampleRate, 2, 0);
            for (std::size_t i = 22; i < 36; ++i) // channels, byte rate, block alignment
                header[i] = twoChannels[i];
        }
        // The cut removes what the samples leave behind when they move forward: 10 frames that
        // began at byte 80 now end at byte 84 instead of 120, and later chunks go too.
        if (!file.writeAt(0, header.data(), header.size()) ||
            !file.truncate(kExchangeHeaderSize + written * 4))
            return refused("writing the processed file failed");

        ExchangeOutcome outcome;
        outcome.done = true;
        outcome.frames = static_cast<std::size_t>(written);
        return outcome;
    }
    catch (const std::bad_alloc&)
    {
        return refused("not enough memory to process the input file");
    }
}

} // namespace calvento::companion
