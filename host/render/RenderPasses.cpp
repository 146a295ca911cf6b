// The render command's passes: analysis and render over each channel's blocks, and the
// channels side by side.
#include "host/render/RenderRun.h"

#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace calvento::host
{
namespace
{

std::string ResultText(const char* operation, AAX_Result result)
{
    return std::string("the plug-in's ") + operation + " failed with " + std::to_string(result);
}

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

} // namespace

bool RenderRun::renderChannel(PluginInstance& instance, int channel, ChannelSource& source,
                              ChannelSink& sink, ChannelReport& result, std::string& error)
{
    AAX_CHostProcessor& processor = *instance.processor();
    const std::string label =
        "channel " + std::to_string(channel + 1) + "/" + std::to_string(mReport.channelCount);
    int64_t frames = 0;
    if (!mSideBySide)
    {
        mProgress->setLabel(label + " analysis");
    }
    if (!analysisPass(processor, channel, source, frames, error) ||
        !checkOutputBounds(processor, frames, error))
    {
        return false;
    }
    if (!mSideBySide)
    {
        mProgress->setLabel(label + " render");
    }
    if (!renderPass(processor, channel, source, frames, sink, error))
    {
        return false;
    }
    result.channel = channel;
    result.frames = frames;
    return readChannelResult(instance, result, error);
}

RenderRun::Blocks RenderRun::eachBlock(int channel, ChannelSource& source, std::string& error,
                                       const std::function<bool(const float*, int64_t)>& block)
{
    if (!source.rewind(error))
    {
        return Blocks::Failed;
    }
    for (;;)
    {
        if (stopRequested())
        {
            return Blocks::Stopped;
        }
        const int64_t got = source.next(channel, error);
        if (got < 0)
        {
            return Blocks::Failed;
        }
        if (got == 0)
        {
            return Blocks::Ended;
        }
        if (!block(source.channelBlock(), got))
        {
            return Blocks::Failed;
        }
        mProgress->advance(got);
    }
}

// The plug-in sees the whole selection first; `frames` receives its length.
bool RenderRun::analysisPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                             int64_t& frames, std::string& error)
{
    Levels levels;
    AAX_Result status = processor.PreAnalyze(1, mOptions.blockFrames);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreAnalyze", status);
        return false;
    }
    const auto analyse = [&](const float* input, int64_t got)
    {
        const float* inputs[1] = {input};
        int32_t window = static_cast<int32_t>(got);
        levels.add(inputs[0], got);
        status = processor.AnalyzeAudio(inputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("AnalyzeAudio", status);
            return false;
        }
        frames += got;
        return true;
    };
    const Blocks ended = eachBlock(channel, source, error, analyse);
    if (ended != Blocks::Ended)
    {
        return false;
    }
    mergeLevels(mIn, levels);
    if (static_cast<size_t>(channel) < mChannelIn.size())
        mChannelIn[static_cast<size_t>(channel)] = levels;
    status = processor.PostAnalyze();
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PostAnalyze", status);
        return false;
    }
    return true;
}

// This host renders clips of the selection's length only.
bool RenderRun::checkOutputBounds(AAX_CHostProcessor& processor, int64_t frames, std::string& error)
{
    int64_t start = 0;
    int64_t end = 0;
    const AAX_Result status = processor.InitOutputBounds(0, frames, &start, &end);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("InitOutputBounds", status);
        return false;
    }
    if (start != 0 || end != frames)
    {
        error = "the plug-in asked for output bounds " + std::to_string(start) + " to " +
                std::to_string(end) + " for a selection of " + std::to_string(frames) +
                " frames; this host renders only clips of the selection's length";
        return false;
    }
    return true;
}

// Renders the channel into `sink`; the input must still hold the `frames` analysed.
bool RenderRun::renderPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                           int64_t frames, ChannelSink& sink, std::string& error)
{
    const int32_t block = mOptions.blockFrames;
    // The plug-in hands the audio to the companion here and waits for its answer.
    // The wait's deadline: the plug-in's own, or the shorter one --timeout gives.
    std::chrono::milliseconds deadline = PluginAnswerDeadline(frames, mReport.sampleRate);
    const bool bounded =
        mOptions.timeoutSeconds > 0 && std::chrono::seconds(mOptions.timeoutSeconds) < deadline;
    if (bounded)
        deadline = std::chrono::seconds(mOptions.timeoutSeconds);
    mProgress->beginWaiting(deadline);
    AAX_Result status;
    {
        BoundedWait wait(deadline, bounded ? mOptions.timeoutSeconds : 0);
        status = processor.PreRender(1, 1, block);
    }
    mProgress->endWaiting();
    Levels levels;
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreRender", status);
        return false;
    }
    int64_t rendered = 0;
    int64_t clipped = 0;
    const auto render = [&](const float* input, int64_t got)
    {
        if (rendered + got > frames)
        {
            error = "the input file grew during the render";
            return false;
        }
        const float* inputs[1] = {input};
        float* outputs[1] = {sink.place(got)};
        int32_t window = static_cast<int32_t>(got);
        status = processor.RenderAudio(inputs, 1, outputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("RenderAudio", status);
            return false;
        }
        if (mClips)
            clipped += levels.addClipped(outputs[0], got);
        else
            levels.add(outputs[0], got);
        if (!sink.write(outputs[0], got, error))
        {
            return false;
        }
        rendered += got;
        return true;
    };
    const Blocks ended = eachBlock(channel, source, error, render);
    if (ended == Blocks::Stopped)
    {
        // The plug-in ends its run (and gives up its claim) as after the last block.
        processor.PostRender();
        return false;
    }
    if (ended == Blocks::Failed)
    {
        return false;
    }
    mergeLevels(mOut, levels);
    if (static_cast<size_t>(channel) < mChannelOut.size())
        mChannelOut[static_cast<size_t>(channel)] = levels;
    if (static_cast<size_t>(channel) < mClipped.size())
        mClipped[static_cast<size_t>(channel)] = clipped;
    status = processor.PostRender();
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PostRender", status);
        return false;
    }
    if (rendered != frames)
    {
        error = "the input file changed during the render";
        return false;
    }
    return true;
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
