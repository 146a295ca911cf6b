// The render command's passes: analysis and render over each channel's blocks, and the
// channels side by side.
#include "host/render/RenderRun.h"

#include "host/audio/SampleCodec.h"
#include "host/driver/OfflinePasses.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace calvento::host
{
namespace
{

// The plug-in's own deadline on the companion's answer for `frames` at `sampleRate`: 10 minutes
// plus 10 seconds for every second of audio, at most 48 hours.
std::chrono::milliseconds PluginAnswerDeadline(int64_t frames, double sampleRate)
{
    const double audioSeconds = sampleRate > 0.0 ? static_cast<double>(frames) / sampleRate : 0.0;
    const double milliseconds =
        std::min(600000.0 + audioSeconds * 10000.0, kMaxTimeoutSeconds * 1000.0);
    return std::chrono::milliseconds(static_cast<int64_t>(milliseconds));
}

// A wait the user bounded with --timeout: when the plug-in has not come back from PreRender by
// the deadline, the render is abandoned (AbandonRender), as an interruption that did not end
// in time. Without a deadline it does nothing.
class BoundedWait
{
public:
    BoundedWait(std::chrono::milliseconds deadline, int seconds)
    {
        if (seconds <= 0)
            return;
        mThread = std::thread(
            [this, deadline, seconds]
            {
                std::unique_lock<std::mutex> lock(mMutex);
                if (mWake.wait_for(lock, deadline, [this] { return mDone; }))
                    return;
                AbandonRender("the companion application did not answer within " +
                                  std::to_string(seconds) + " s (--timeout " +
                                  std::to_string(seconds) +
                                  "): the render was abandoned; its temporary files were "
                                  "removed and nothing of it was written",
                              kExitError);
            });
    }
    ~BoundedWait()
    {
        if (!mThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    BoundedWait(const BoundedWait&) = delete;
    BoundedWait& operator=(const BoundedWait&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
    std::thread mThread;
};

// The channel's blocks handed out where the source holds them.
class ChannelBlocks final : public BlockSource
{
public:
    ChannelBlocks(ChannelSource& source, int channel) : mSource(source), mChannel(channel) {}

    bool rewind(std::string& error) override { return mSource.rewind(error); }
    int64_t next(const float*& block, std::string& error) override
    {
        const int64_t got = mSource.next(mChannel, error);
        block = mSource.channelBlock();
        return got;
    }

private:
    ChannelSource& mSource;
    int mChannel;
};

} // namespace

// The levels in and out of one channel, the progress after each block, and the wait on the
// plug-in's answer, bounded by --timeout when it is shorter than the plug-in's own deadline.
class RenderRun::ChannelPass final : public PassObserver
{
public:
    explicit ChannelPass(RenderRun& run) : mRun(run) {}

    bool stopRequested() override { return mRun.stopRequested(); }
    void analysed(const float* input, int64_t frames) override
    {
        if (mRun.mMeter)
            mIn.add(input, frames);
    }
    void rendered(const float* output, int64_t frames) override
    {
        if (!mRun.mMeter)
        {
            // Nobody sees the levels; what an integer output clips is still said, counted
            // here unless the output's writer counts it as it encodes the samples.
            if (mRun.mClips && !mRun.mWriterCountsClips)
                mClipped +=
                    static_cast<int64_t>(CountBeyondFullScale(output, static_cast<size_t>(frames)));
            return;
        }
        if (mRun.mClips)
            mClipped += mOut.addClipped(output, frames);
        else
            mOut.add(output, frames);
    }
    void blockDone(int64_t frames) override { mRun.mProgress->advance(frames); }
    void waitBegins(int64_t frames) override
    {
        const int seconds = mRun.mOptions.timeoutSeconds;
        std::chrono::milliseconds deadline = PluginAnswerDeadline(frames, mRun.mReport.sampleRate);
        const bool bounded = seconds > 0 && std::chrono::seconds(seconds) < deadline;
        if (bounded)
            deadline = std::chrono::seconds(seconds);
        mAnswerDeadline = PluginAnswerDeadline(frames, mRun.mReport.sampleRate);
        mWaitBegan = std::chrono::steady_clock::now();
        mRun.mProgress->beginWaiting(deadline);
        mWait = std::make_unique<BoundedWait>(deadline, bounded ? seconds : 0);
    }
    void waitEnds() override
    {
        mWaited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - mWaitBegan);
        mWait.reset();
        mRun.mProgress->endWaiting();
    }

    Levels mIn;
    Levels mOut;
    int64_t mClipped = 0;
    // The wait on the companion's answer and the plug-in's own deadline for it; -1 without one.
    std::chrono::milliseconds mWaited{-1};
    std::chrono::milliseconds mAnswerDeadline{-1};

private:
    RenderRun& mRun;
    std::unique_ptr<BoundedWait> mWait;
    std::chrono::steady_clock::time_point mWaitBegan;
};

bool RenderRun::renderChannel(PluginInstance& instance, int channel, ChannelSource& source,
                              ChannelSink& sink, ChannelReport& result, std::string& error)
{
    const std::string label =
        "channel " + std::to_string(channel + 1) + "/" + std::to_string(mReport.channelCount);
    const auto index = static_cast<size_t>(channel);
    ChannelBlocks blocks(source, channel);
    ChannelPass pass(*this);
    OfflinePasses passes(*instance.processor(), mOptions.blockFrames, &pass);
    if (!mSideBySide)
    {
        mProgress->setLabel(label + " analysis");
    }
    if (passes.analyse(blocks, error) != OfflinePasses::End::Done)
    {
        return false;
    }
    mergeLevels(mIn, pass.mIn);
    if (index < mChannelIn.size())
        mChannelIn[index] = pass.mIn;
    if (!mSideBySide)
    {
        mProgress->setLabel(label + " render");
    }
    if (passes.render(blocks, sink, error) != OfflinePasses::End::Done)
    {
        return false;
    }
    mergeLevels(mOut, pass.mOut);
    if (index < mChannelOut.size())
        mChannelOut[index] = pass.mOut;
    if (index < mClipped.size())
        mClipped[index] = pass.mClipped;
    result.channel = channel;
    result.frames = passes.frames();
    result.answerWaitMs = pass.mWaited.count();
    result.answerDeadlineMs = pass.mAnswerDeadline.count();
    return readChannelResult(instance, result, error);
}

// The final "Comm" value and every parameter's value after the render.
bool RenderRun::readChannelResult(PluginInstance& instance, ChannelReport& result,
                                  std::string& error)
{
    double value = 0.0;
    const AAX_Result status = instance.parameters().GetParameterNormalizedValue(kStatusId, &value);
    if (status != AAX_SUCCESS)
    {
        error = std::string("cannot read the plug-in's status parameter \"") + kStatusId +
                "\": " + std::to_string(status);
        return false;
    }
    result.statusCode = DecodeWholeNumber(value);
    std::vector<ParameterInfo> list;
    if (!instance.listParameters(list, error))
    {
        return false;
    }
    for (const ParameterInfo& info : list)
    {
        result.values.emplace_back(info.id, info.value);
    }
    return true;
}

// The channels rendered side by side, `jobs` at a time, each job reading the input through a
// reader of its own. The first instance (the one with the editor) is driven on this thread,
// as the editor's own thread; the others on worker threads. The first failure stops the
// other channels between blocks.
int RenderRun::renderChannels(std::vector<std::unique_ptr<PluginInstance>>& instances,
                              ChannelSinks& sinks, int jobs, std::string& message)
{
    const int channels = mReport.channelCount;
    std::vector<ChannelSink*> channelSinks;
    std::string error;
    for (int channel = 0; channel < channels; ++channel)
    {
        ChannelSink* sink = sinks.beginChannel(channel, error);
        if (sink == nullptr)
        {
            return fail(message, error);
        }
        channelSinks.push_back(sink);
    }
    mSideBySide = true;
    mProgress->setLabel(std::to_string(channels) + " channels, " + std::to_string(jobs) +
                        " at once");
    std::vector<ChannelReport> results(static_cast<size_t>(channels));
    std::atomic<int> nextChannel{1};
    std::mutex failureMutex;
    std::string failure;
    const AudioInfo& info = mReader->info();
    // One job: channels until none is left, from `firstChannel` on (-1: the next one free).
    // `shared` is the source to read, or null for a reader of the job's own.
    auto job = [&](ChannelSource* shared, int firstChannel)
    {
        std::string jobError;
        std::unique_ptr<AudioReader> reader;
        std::unique_ptr<ChannelSource> own;
        ChannelSource* source = shared;
        int channel = firstChannel >= 0 ? firstChannel : nextChannel++;
        if (source == nullptr && channel < channels)
        {
            reader = OpenAudioReader(mInput, jobError, false);
            if (reader != nullptr &&
                (reader->info().channels != info.channels || reader->info().frames != info.frames ||
                 reader->info().sampleRate != info.sampleRate))
            {
                jobError = "the input file changed during the render";
                reader.reset();
            }
            if (reader != nullptr)
            {
                own = std::make_unique<ChannelSource>(*reader, mOptions.blockFrames);
                source = own.get();
            }
        }
        for (; channel < channels && !mStop.load(); channel = nextChannel++)
        {
            const auto index = static_cast<size_t>(channel);
            if (source == nullptr || !renderChannel(*instances[index], channel, *source,
                                                    *channelSinks[index], results[index], jobError))
            {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (failure.empty())
                {
                    failure = "channel " + std::to_string(channel + 1) + ": " +
                              (jobError.empty() ? std::string("stopped") : jobError);
                }
                mStop.store(true);
                return;
            }
        }
    };
    std::vector<std::thread> workers;
    try
    {
        for (int i = 1; i < jobs; ++i)
        {
            workers.emplace_back(job, nullptr, -1);
        }
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked for: the jobs that run take the channels left.
    }
    job(mSource.get(), 0);
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    if (!failure.empty() || InterruptRequested())
    {
        return fail(message, failure);
    }
    for (const ChannelReport& result : results)
    {
        if (result.frames != results.front().frames)
        {
            return fail(message, "the input file changed during the render");
        }
    }
    for (ChannelReport& result : results)
    {
        mReport.frames = result.frames;
        mReport.channels.push_back(std::move(result));
    }
    return kExitOk;
}

} // namespace calvento::host
