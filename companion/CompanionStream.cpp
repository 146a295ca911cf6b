#include "companion/CompanionStream.h"

#include "companion/CompanionBand.h"
#include "companion/CompanionDsp.h"
#include "companion/CompanionTools.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace calvento::companion
{
namespace
{

constexpr std::size_t kPlainBlock = 65536;
const char* const kReadFailed = "reading the input's samples failed";
const char* const kWriteFailed = "writing the processed file failed";

// The signal block by block from its first sample and, with a band filter, the band of each
// block. Reads ahead of the block by the filter's delay, never behind it.
class SignalBlocks
{
public:
    SignalBlocks(SampleStorage& storage, std::uint64_t frames, BandFilter* filter)
        : mStorage(storage), mFrames(frames), mFilter(filter)
    {
        if (mFilter != nullptr)
        {
            mStep = mFilter->step();
            mInput.assign(mFilter->window(), 0.0f);
            mBand.assign(mStep, 0.0f);
        }
        else
        {
            mStep = kPlainBlock;
            mInput.assign(kPlainBlock, 0.0f);
        }
    }

    // The next block; false at the end, or on a read failure (`failed` set).
    bool next()
    {
        if (mStarted)
            mFirst += mStep;
        if (mFirst >= mFrames)
            return false;
        mCount = static_cast<std::size_t>(std::min<std::uint64_t>(mStep, mFrames - mFirst));
        if (mFilter == nullptr)
        {
            mStarted = true;
            if (!mStorage.read(mFirst, mInput.data(), mCount))
                return fail();
            return true;
        }
        const std::size_t delay = mFilter->delay();
        const std::size_t keep = mFilter->length() - 1;
        if (!mStarted)
        {
            // The signal from -delay: silence before the first sample.
            mStarted = true;
            std::fill(mInput.begin(), mInput.begin() + static_cast<std::ptrdiff_t>(delay), 0.0f);
            if (!fill(delay, 0, mInput.size() - delay))
                return fail();
        }
        else
        {
            // The window moves on by one step: its last length - 1 samples come to the front.
            std::memmove(mInput.data(), mInput.data() + mStep, keep * sizeof(float));
            if (!fill(keep, mFirst + delay, mStep))
                return fail();
        }
        mFilter->apply(mInput.data(), mBand.data());
        return true;
    }

    std::uint64_t first() const { return mFirst; }
    std::size_t count() const { return mCount; }
    // The block's samples (count() of them).
    float* signal() { return mInput.data() + (mFilter != nullptr ? mFilter->delay() : 0); }
    // The block's band, when there is a filter.
    float* band() { return mBand.data(); }
    bool failed() const { return mFailed; }

private:
    bool fail()
    {
        mFailed = true;
        return false;
    }

    // `count` samples from sample `from` into the window at `at`; silence past the end.
    bool fill(std::size_t at, std::uint64_t from, std::size_t count)
    {
        float* to = mInput.data() + at;
        const std::size_t present =
            from >= mFrames
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(count, mFrames - from));
        if (present > 0 && !mStorage.read(from, to, present))
            return false;
        std::fill(to + present, to + count, 0.0f);
        return true;
    }

    SampleStorage& mStorage;
    const std::uint64_t mFrames;
    BandFilter* const mFilter;
    std::size_t mStep = 0;
    std::vector<float> mInput; // with a filter: the signal from first - delay
    std::vector<float> mBand;
    std::uint64_t mFirst = 0;
    std::size_t mCount = 0;
    bool mStarted = false;
    bool mFailed = false;
};

class Pipeline
{
public:
    Pipeline(SampleStorage& storage, std::uint64_t frames, double sampleRate,
             const ProcessSettings& settings)
        : mStorage(storage), mFrames(frames)
    {
        const std::vector<Tool>& tools = ToolCatalogue();
        for (std::size_t i = 0; i < settings.toolsOn.size(); ++i)
        {
            if (!settings.toolsOn[i])
                continue;
            const Tool& tool = tools[i];
            mStages.emplace_back(tool, tool.presets[static_cast<std::size_t>(settings.presets[i])],
                                 frames, sampleRate);
        }
        if (!mStages.empty() && !IsFullBand(settings, sampleRate))
        {
            mFilter = std::make_unique<BandFilter>(
                sampleRate, static_cast<double>(settings.rangeLow),
                std::min(static_cast<double>(settings.rangeHigh), sampleRate * 0.5));
            mRest.assign(mFilter->step(), 0.0f);
        }
    }

    std::string run(const BeforeWriting& beforeWriting)
    {
        for (std::size_t i = 0; i < mStages.size(); ++i)
        {
            if (mStages[i].needsWholeSignal())
            {
                std::string error = pass(i, nullptr);
                if (!error.empty())
                    return error;
            }
        }
        return pass(mStages.size(), &beforeWriting);
    }

private:
    // The stages before `upTo` over the whole signal; then either stage `upTo` gathers its
    // input, or (when `beforeWriting` is given) the result is written.
    std::string pass(std::size_t upTo, const BeforeWriting* beforeWriting)
    {
        for (std::size_t i = 0; i < upTo; ++i)
            mStages[i].restart();
        const bool writing = beforeWriting != nullptr;
        bool hooked = false;
        auto hook = [&]() -> std::string
        {
            hooked = true;
            return *beforeWriting ? (*beforeWriting)() : std::string();
        };
        SignalBlocks blocks(mStorage, mFrames, mFilter.get());
        while (blocks.next())
        {
            const std::size_t count = blocks.count();
            float* signal = blocks.signal();
            float* subject = mFilter != nullptr ? blocks.band() : signal;
            float* result = signal;
            if (mFilter != nullptr && writing)
            {
                // The rest, the signal without its band, apart: the window keeps the signal.
                result = mRest.data();
                for (std::size_t i = 0; i < count; ++i)
                    result[i] = signal[i] - subject[i];
            }
            for (std::size_t i = 0; i < upTo; ++i)
                mStages[i].apply(subject, count, blocks.first());
            if (!writing)
            {
                mStages[upTo].gather(subject, count);
                continue;
            }
            if (mFilter != nullptr)
            {
                for (std::size_t i = 0; i < count; ++i)
                    result[i] += subject[i];
            }
            if (!hooked)
            {
                std::string stop = hook();
                if (!stop.empty())
                    return stop;
            }
            if (!mStorage.write(blocks.first(), result, count))
                return kWriteFailed;
        }
        if (blocks.failed())
            return kReadFailed;
        if (writing && !hooked)
            return hook();
        return std::string();
    }

    SampleStorage& mStorage;
    const std::uint64_t mFrames;
    std::vector<ToolStage> mStages;
    std::unique_ptr<BandFilter> mFilter;
    std::vector<float> mRest; // with a band: the block being written
};

} // namespace

std::string ProcessStream(SampleStorage& storage, std::uint64_t frames, double sampleRate,
                          const ProcessSettings& settings, const BeforeWriting& beforeWriting)
{
    std::string error = CheckSettings(settings, sampleRate);
    if (!error.empty())
        return error;
    Pipeline pipeline(storage, frames, sampleRate, settings);
    return pipeline.run(beforeWriting);
}

} // namespace calvento::companion
