#include "companion/CompanionExchange.h"

#include "companion/CompanionDsp.h"
#include "companion/CompanionWav.h"
#include "companion/ExchangeFile.h"
#include "companion/ExchangePath.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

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
        break;
    }
    return "the input file cannot be opened for reading and writing";
}

// The file is exactly the plain 44-byte header followed by its samples.
bool isPlain(ExchangeFile& file, const WavLayout& layout, std::uint32_t frames)
{
    const auto plain = FloatWavHeader(layout.sampleRate, 1, frames);
    unsigned char header[kExchangeHeaderSize];
    return layout.dataOffset == kExchangeHeaderSize &&
           file.size() == kExchangeHeaderSize + layout.dataBytes &&
           file.readAt(0, header, sizeof header) && std::equal(plain.begin(), plain.end(), header);
}

ExchangeOutcome refused(std::string reason)
{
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
    if (reason.empty())
        reason = CheckFloatMono(layout);
    if (reason.empty())
        reason = CheckSettings(request.settings, layout.sampleRate);
    if (!reason.empty())
        return refused(reason);

    const std::uint64_t frames = layout.dataBytes / 4;
    if (frames > kMaxExchangeFrames)
        return refused("the input file is too long");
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
        std::vector<float> samples(static_cast<std::size_t>(frames));
        if (frames > 0 && !file.readAt(layout.dataOffset, samples.data(), samples.size() * 4))
            return refused("reading the input's samples failed");
        reason = ProcessSamples(samples, layout.sampleRate, request.settings);
        if (!reason.empty())
            return refused(reason);
        if (pauseMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
        if (abandoned())
            return refused(kAbandoned);

        std::size_t written = samples.size();
        if (fault == FileFault::OneFrameShort && written > 0)
            --written;
        auto header = FloatWavHeader(layout.sampleRate, 1, static_cast<std::uint32_t>(written));
        if (fault == FileFault::WrongHeader)
        {
            const auto twoChannels = FloatWavHeader(layout.sampleRate, 2, 0);
            for (std::size_t i = 22; i < 36; ++i) // channels, byte rate, block alignment
                header[i] = twoChannels[i];
        }
        if (!file.writeAt(0, header.data(), header.size()) ||
            (written > 0 && !file.writeAt(kExchangeHeaderSize, samples.data(), written * 4)) ||
            !file.truncate(kExchangeHeaderSize + written * 4))
            return refused("writing the processed file failed");

        ExchangeOutcome outcome;
        outcome.done = true;
        outcome.frames = written;
        return outcome;
    }
    catch (const std::bad_alloc&)
    {
        return refused("not enough memory to process the input file");
    }
}

} // namespace calvento::companion
