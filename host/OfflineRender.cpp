/*
 * Renders one audio file offline through a plug-in, with one plug-in instance for each channel.
 * RunRender and RenderOneOfSeveral build a Render and call run, which opens the input, prepares a
 * temporary output, creates the instances, gives them their values from an editor or a settings
 * instance, and takes each channel through an analysis pass and then a render pass. The channels
 * go one after another on the calling thread or, with more than one job, on several threads that
 * share a stop flag and the level totals. Results gather in the caller's RenderReport, and the
 * outputs replace their targets together near the end.
 */
#include "host/OfflineRender.h"

#include "host/AudioFile.h"
#include "host/ChannelSinks.h"
#include "host/ChannelSource.h"
#include "host/ChunkRecord.h"
#include "host/EditorCommand.h"
#include "host/Interruption.h"
#include "host/OutputFile.h"
#include "host/OutputSet.h"
#include "host/PluginInstance.h"
#include "host/Progress.h"
#include "host/TemporaryFiles.h"
#include "platform/aax/AAX_CHostProcessor.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace calvento::host
{
namespace
{

// Tests by opening for reading, so a file that exists but cannot be opened counts as missing.
bool FileExists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
    {
        std::fclose(file);
    }
    return file != nullptr;
}

std::string ResultText(const char* operation, AAX_Result result)
{
    return std::string("the plug-in's ") + operation + " failed with " + std::to_string(result);
}

// kExitPassedThrough with one line per channel whose audio passed through after a failure,
// otherwise kExitOk.
int PassedThroughStatus(const RenderReport& report, std::string& message)
{
    int status = kExitOk;
    for (const ChannelReport& channel : report.channels)
    {
        if (IsFailureStatus(channel.statusCode))
        {
            // message may already hold text, for instance from writing the picture, so a newline
            // is added only when something precedes the line.
            if (!message.empty())
            {
                message += "\n";
            }
            message += "channel " + std::to_string(channel.channel + 1) +
                       ": the audio passed through unprocessed: status " +
                       std::to_string(channel.statusCode) + ", " +
                       DescribeLinkStatus(channel.statusCode);
            status = kExitPassedThrough;
        }
    }
    return status;
}

// State of one render of one input. The stop flag, the levels and the warning are never cleared,
// and channels are only appended to the report, so an object is built, run once and then asked for
// its results.
class Render
{
public:
    // `settings`, when given, is the instance whose editor chose the settings of a run over
    // several files: every instance takes its values, and the outputs beside the audio
    // (saved state, report, picture) are left to that run.
    Render(const CommandLine& line, PluginSession& session, bool showProgress, RenderReport& report,
           std::string input, std::string output, PluginInstance* settings = nullptr,
           std::string overall = std::string())
        : mLine(line), mSession(session), mShowProgress(showProgress), mReport(report),
          mInput(std::move(input)), mOutput(std::move(output)), mSettings(settings),
          mOverall(std::move(overall))
    {
    }

    int run(std::string& message);
    // A word on the input that the user must hear whatever the outcome; empty when none.
    const std::string& warning() const { return mWarning; }

private:
    // Turns a failure into the exit status and the text for the user. An interruption wins over
    // whatever the caller passes, even an explicit status: passes stopped by one return false
    // without an error text, and this is where that empty text is replaced.
    int fail(std::string& message, const std::string& text, int status = kExitError)
    {
        if (InterruptRequested())
        {
            message = std::string("interrupted by ") + InterruptName() +
                      ": the render stopped and nothing was written";
            return InterruptExitStatus();
        }
        message = text;
        return status;
    }
    int openEditor(std::vector<std::unique_ptr<PluginInstance>>& instances, std::string& message);
    void copyValues(PluginInstance& from, PluginInstance& to);
    bool renderChannel(PluginInstance& instance, int channel, ChannelSource& source,
                       ChannelSink& sink, ChannelReport& result, std::string& error);
    bool analysisPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                      int64_t& frames, std::string& error);
    bool checkOutputBounds(AAX_CHostProcessor& processor, int64_t frames, std::string& error);
    bool renderPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                    int64_t frames, ChannelSink& sink, std::string& error);
    int renderChannels(std::vector<std::unique_ptr<PluginInstance>>& instances, ChannelSinks& sinks,
                       int jobs, std::string& message);
    // A render stops between blocks on an interruption, or when another channel failed.
    bool stopRequested() const { return InterruptRequested() || mStop.load(); }
    bool readChannelResult(PluginInstance& instance, ChannelReport& result, std::string& error);
    int checkListedTools(PluginInstance& instance, std::string& message);

    const CommandLine& mLine;
    PluginSession& mSession;
    bool mShowProgress;
    RenderReport& mReport;
    const std::string mInput;
    const std::string mOutput;
    // Not owned, and null for a render of a single file. When it is set, mEditor stays null, the
    // values are copied from this instance, and run writes no saved state, picture or report file.
    PluginInstance* mSettings;
    const std::string mOverall;
    // mSource is built on mReader, so the source must go first. run resets them in that order, and
    // on an early return the reverse order of member destruction does the same.
    std::unique_ptr<AudioReader> mReader;
    std::unique_ptr<ChannelSource> mSource;
    std::unique_ptr<Progress> mProgress;
    std::unique_ptr<PluginEditor> mEditor;
    std::string mWarning;
    // Raised by a job that fails and polled by the others between blocks and before each further
    // channel; atomic because the threads read it without a lock.
    std::atomic<bool> mStop{false};
    bool mSideBySide = false; // channels render at the same time: one label for them all

public:
    // Peak and sum of squares of the samples handed in (analysis) and out (render).
    struct Levels
    {
        double peak = 0.0;
        double squares = 0.0;
        int64_t samples = 0;
        void add(const float* data, int64_t count)
        {
            for (int64_t i = 0; i < count; ++i)
            {
                const double value = data[i];
                peak = std::max(peak, std::fabs(value));
                squares += value * value;
            }
            samples += count;
        }
    };
    // Both merged from the channels, side by side or not, under mLevelsMutex.
    void mergeLevels(Levels& into, const Levels& channel)
    {
        // Each pass counts its blocks in a Levels of its own and merges once at the end of the
        // input, so the lock is not taken for every block.
        std::lock_guard<std::mutex> lock(mLevelsMutex);
        into.peak = std::max(into.peak, channel.peak);
        into.squares += channel.squares;
        into.samples += channel.samples;
    }
    Levels mIn;
    Levels mOut;
    std::mutex mLevelsMutex;
};

// Takes one channel through both passes and then reads the outcome from its instance. The order is
// fixed: the analysis yields the frame count that the bounds check and the render pass are held
// to, and the status is read after PostRender. result counts only when true is returned; when the
// render is stopped, false comes back with error left as it was.
bool Render::renderChannel(PluginInstance& instance, int channel, ChannelSource& source,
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

// The plug-in sees the whole selection first; `frames` receives its length.
bool Render::analysisPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                          int64_t& frames, std::string& error)
{
    Levels levels;
    AAX_Result status = processor.PreAnalyze(1, mLine.blockFrames);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreAnalyze", status);
        return false;
    }
    // The serial path reads every channel through one source, which stands at the end of the file
    // after a pass and must go back to the start before the next one.
    if (!source.rewind(error))
    {
        return false;
    }
    for (;;)
    {
        // Leaves error as it is: fail supplies the text for an interruption, and for a stop caused
        // by another channel the failure already recorded is the one reported.
        if (stopRequested())
        {
            return false;
        }
        const int64_t got = source.next(channel, error);
        if (got < 0)
        {
            return false;
        }
        if (got == 0)
        {
            break;
        }
        const float* inputs[1] = {source.channelBlock()};
        // The window is the count actually read, because the last block can be shorter: 1000
        // frames in blocks of 512 arrive as 512 and 488.
        int32_t window = static_cast<int32_t>(got);
        levels.add(inputs[0], got);
        status = processor.AnalyzeAudio(inputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("AnalyzeAudio", status);
            return false;
        }
        // Counted here and not taken from the header, so that the render pass is compared with
        // what was really read. The caller starts it at zero.
        frames += got;
        mProgress->advance(got);
    }
    mergeLevels(mIn, levels);
    status = processor.PostAnalyze();
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PostAnalyze", status);
        return false;
    }
    return true;
}

// This host renders clips of the selection's length only.
bool Render::checkOutputBounds(AAX_CHostProcessor& processor, int64_t frames, std::string& error)
{
    int64_t start = 0;
    int64_t end = 0;
    const AAX_Result status = processor.InitOutputBounds(0, frames, &start, &end);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("InitOutputBounds", status);
        return false;
    }
    // A plug-in may want a longer or shifted result. With 48000 frames only 0 to 48000 passes; 0
    // to 50000 is refused here, before this channel's sink has been given any audio.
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
bool Render::renderPass(AAX_CHostProcessor& processor, int channel, ChannelSource& source,
                        int64_t frames, ChannelSink& sink, std::string& error)
{
    const int32_t block = mLine.blockFrames;
    // The plug-in hands the audio to the companion here and waits for its answer.
    mProgress->beginWaiting();
    AAX_Result status = processor.PreRender(1, 1, block);
    // Comes before the status is looked at, so that the waiting state ends on failure as well.
    mProgress->endWaiting();
    Levels levels;
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreRender", status);
        return false;
    }
    if (!source.rewind(error))
    {
        return false;
    }
    int64_t rendered = 0;
    for (;;)
    {
        if (stopRequested())
        {
            // The plug-in ends its run (and gives up its claim) as after the last block.
            processor.PostRender();
            return false;
        }
        const int64_t got = source.next(channel, error);
        if (got < 0)
        {
            return false;
        }
        if (got == 0)
        {
            break;
        }
        // Checked before the block is rendered, so the sink is never given more than the analysed
        // length. With 1000 frames analysed and blocks of 512, the blocks 512 and 488 pass, but a
        // second full block would make 1024 and is refused.
        if (rendered + got > frames)
        {
            error = "the input file grew during the render";
            return false;
        }
        const float* inputs[1] = {source.channelBlock()};
        float* outputs[1] = {sink.place(got)};
        int32_t window = static_cast<int32_t>(got);
        status = processor.RenderAudio(inputs, 1, outputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("RenderAudio", status);
            return false;
        }
        levels.add(outputs[0], got);
        if (!sink.write(outputs[0], got, error))
        {
            return false;
        }
        rendered += got;
        mProgress->advance(got);
    }
    mergeLevels(mOut, levels);
    status = processor.PostRender();
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PostRender", status);
        return false;
    }
    // The other direction: an input that became shorter ends the loop normally, say after 900
    // frames where 1000 were analysed, and would leave the channel short.
    if (rendered != frames)
    {
        error = "the input file changed during the render";
        return false;
    }
    return true;
}

// The final "Comm" value and every parameter's value after the render.
bool Render::readChannelResult(PluginInstance& instance, ChannelReport& result, std::string& error)
{
    double value = 0.0;
    const AAX_Result status = instance.parameters().GetParameterNormalizedValue(kStatusId, &value);
    if (status != AAX_SUCCESS)
    {
        error = std::string("cannot read the plug-in's status parameter \"") + kStatusId +
                "\": " + std::to_string(status);
        return false;
    }
    // A failure status does not fail the channel here. It is only recorded, and
    // PassedThroughStatus turns it into the exit status once the outputs are in place.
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

// The editor opens on the first instance, as a user opens the plug-in's window: the tools and
// band are chosen there, and the other channels' instances take the first one's values, as
// the instances of a multi-mono insert move together. The --set values come last, on every
// instance.
int Render::openEditor(std::vector<std::unique_ptr<PluginInstance>>& instances,
                       std::string& message)
{
    // The --set values are not applied on this path: the instances get just what the settings
    // instance holds, and mEditor stays null, which later steps test.
    if (mSettings != nullptr)
    {
        for (const auto& instance : instances)
        {
            copyValues(*mSettings, *instance);
        }
        return kExitOk;
    }
    PluginInstance& first = *instances.front();
    mEditor = PluginEditor::open(mSession, first, message);
    if (mEditor == nullptr)
    {
        return kExitError;
    }
    // The choices must be made before the copy below, since the other instances get them only
    // through the first one.
    int status = ApplyEditorChoices(*mEditor, mLine.tools, mLine.band, message);
    if (status != kExitOk)
    {
        return status;
    }
    for (size_t i = 1; i < instances.size(); ++i)
    {
        copyValues(first, *instances[i]);
    }
    for (const auto& instance : instances)
    {
        status = ApplySettings(*instance, mLine.settings, message);
        if (status != kExitOk)
        {
            return status;
        }
    }
    return kExitOk;
}

// A tool that --set switched on but that the process request cannot list is refused before
// the render starts (see RefuseUnlistedTools), with a report of the refusal when asked for.
// A render over several files was checked once, when its editor chose the settings.
int Render::checkListedTools(PluginInstance& instance, std::string& message)
{
    if (mEditor == nullptr)
    {
        return kExitOk;
    }
    const int status = RefuseUnlistedTools(mLine, instance, *mEditor, mReport, message);
    std::string error;
    // The refusal stays the result even if the report cannot be saved; that second error is only
    // added to the message on a new line.
    if (status != kExitOk && !mLine.reportFile.empty() &&
        !SaveRenderReport(mReport, mLine.reportFile, error))
    {
        message += "\n" + error;
    }
    return status;
}

// The channels rendered side by side, `jobs` at a time, each job reading the input through a
// reader of its own. The first instance (the one with the editor) is driven on this thread,
// as the editor's own thread; the others on worker threads. The first failure stops the
// other channels between blocks.
int Render::renderChannels(std::vector<std::unique_ptr<PluginInstance>>& instances,
                           ChannelSinks& sinks, int jobs, std::string& message)
{
    const int channels = mReport.channelCount;
    std::vector<ChannelSink*> channelSinks;
    std::string error;
    // All sinks are taken before any thread starts, so beginChannel runs on this thread alone and
    // each job later uses only the entry of its channel.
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
    // Sized once, so that jobs write separate elements without a lock and no element moves. The
    // report is filled from it in channel order after the join, whatever order the channels
    // finished in.
    std::vector<ChannelReport> results(static_cast<size_t>(channels));
    // Channel 0 is given to the calling thread, so handing out starts at 1. With four channels and
    // two jobs, the worker takes 1, this thread takes 0, and whichever is done first takes 2. The
    // atomic increment hands out no channel twice.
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
            // The file is opened again by name and may have been replaced since, so its shape must
            // match the one the report and the output were set up from.
            if (reader != nullptr &&
                (reader->info().channels != info.channels || reader->info().frames != info.frames ||
                 reader->info().sampleRate != info.sampleRate))
            {
                jobError = "the input file changed during the render";
                reader.reset();
            }
            if (reader != nullptr)
            {
                own = std::make_unique<ChannelSource>(*reader, mLine.blockFrames);
                source = own.get();
            }
        }
        // The counter runs past the last channel, as each job that finishes normally increments it
        // once more to find nothing left. The bound is therefore checked before instances, sinks
        // and results are indexed.
        for (; channel < channels && !mStop.load(); channel = nextChannel++)
        {
            const auto index = static_cast<size_t>(channel);
            if (source == nullptr || !renderChannel(*instances[index], channel, *source,
                                                    *channelSinks[index], results[index], jobError))
            {
                // The failure text is stored before mStop is raised, both under the lock, so a
                // channel that stops because of the flag finds the text present and leaves it. An
                // interrupted channel has no error text and records "stopped", which fail then
                // replaces.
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
        // Starts at 1 because the calling thread runs one of the jobs itself.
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
    // job refers to this function's locals, so the workers are joined before any of them go away.
    // After the join, results and failure are read without a lock.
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
        // Each job counted frames through its own reader, so the channels can disagree if the file
        // changed in between. The report and sinks.finish need a single length.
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

// Sets by id whatever `from` lists. If the list cannot be read, `to` keeps the values it has and
// the caller is not told.
void Render::copyValues(PluginInstance& from, PluginInstance& to)
{
    std::vector<ParameterInfo> list;
    std::string ignored;
    if (!from.listParameters(list, ignored))
    {
        return;
    }
    for (const ParameterInfo& info : list)
    {
        to.setParameter(info.id, info.value);
    }
}

// Carries the whole render and returns the exit status. Editor, instances and input are released
// before the outputs are committed, so that the count of live objects can still refuse the result;
// a return before the commit does not replace the audio output.
int Render::run(std::string& message)
{
    std::string error;
    // Every place something is written is checked first, so that a mistyped side path does not
    // throw the render away at its end.
    for (const std::string* path :
         {&mOutput, &mLine.reportFile, &mLine.saveStateFile, &mLine.pngFile})
    {
        // An empty path means that the output was not asked for; "-" is not checked as a file, and
        // for the report it stands for stdout.
        if (!path->empty() && *path != "-" && !CheckOutputPlace(*path, error))
            return fail(message, error);
    }
    mReader = OpenAudioReader(mInput, error);
    if (mReader == nullptr)
    {
        return fail(message, error);
    }
    const AudioInfo& info = mReader->info();
    mReport.input = mInput;
    mReport.output = mOutput;
    mReport.format = info.description;
    mReport.sampleRate = info.sampleRate;
    mReport.channelCount = info.channels;
    mReport.blockFrames = mLine.blockFrames;
    mReport.inputDeclaredFrames = info.declaredFrames;
    // A declared length of zero or more marks an input that ends early. That is no error: the
    // render goes on with the frames present and only warns.
    if (info.declaredFrames >= 0)
    {
        mWarning = "warning: " + mInput +
                   " ends before the length its header gives: " + std::to_string(info.frames) +
                   " of " + std::to_string(info.declaredFrames) +
                   " frames; the frames present are rendered";
    }

    // OUT's extension chooses its container; the rest of the format is the input's.
    AudioInfo outputInfo = info;
    std::string formatNote;
    // The extension comes from the command line, so a failure here is returned with the usage
    // status and not the general one.
    if (!ChooseOutputFormat(mOutput, outputInfo, formatNote, error))
    {
        return fail(message, error, kExitUsage);
    }
    if (!formatNote.empty())
    {
        mWarning += std::string(mWarning.empty() ? "" : "\n") + formatNote;
    }

    // The output goes to a temporary file beside OUT and replaces OUT only when complete.
    OutputFile output(mOutput);
    std::unique_ptr<AudioWriter> writer;
    std::vector<std::string> notCarried;
    {
        TemporaryFiles::Guard guard;
        writer = CreateAudioWriter(output.temporaryPath(), outputInfo, notCarried, error);
    }
    if (!notCarried.empty())
    {
        std::string names;
        for (const std::string& name : notCarried)
        {
            names += (names.empty() ? "" : ", ") + name;
        }
        mWarning += std::string(mWarning.empty() ? "" : "\n") + "warning: " + mInput +
                    ": the output does not carry " + names;
    }
    if (writer == nullptr)
    {
        // The temporary file's name means nothing to the user: the output is named instead.
        for (const char* what : {"cannot create ", "cannot write "})
        {
            const std::string prefix = what + output.temporaryPath() + ": ";
            // For example "cannot create T: Permission denied", with T the temporary path, becomes
            // "Permission denied", and the return below puts "cannot write" and the output's name
            // before it.
            if (error.compare(0, prefix.size(), prefix) == 0)
                error = error.substr(prefix.size());
        }
        return fail(message, "cannot write " + mOutput + ": " + error);
    }

    // Taken before the first instance exists and again after the last is gone. An instance passed
    // in as settings is alive at both points and so cancels out.
    mReport.liveObjectsBefore = mSession.liveObjects();
    // One instance per channel, all alive together as in a multi-mono insert.
    std::vector<std::unique_ptr<PluginInstance>> instances;
    // The editor closes before the instances go, whichever way the render ends.
    struct EditorCloser
    {
        // closeEditor is declared after instances, so it is destroyed before them on every return.
        // It refers to the member mEditor, which would otherwise outlive the local instances.
        std::unique_ptr<PluginEditor>& editor;
        ~EditorCloser() { editor.reset(); }
    } closeEditor{mEditor};
    for (int channel = 0; channel < info.channels; ++channel)
    {
        auto instance =
            PluginInstance::create(mSession, static_cast<float>(info.sampleRate), true, error);
        if (instance == nullptr)
        {
            return fail(message, error);
        }
        // With a settings instance the state file is not restored, because openEditor copies that
        // instance's values into this one.
        if (!mLine.stateFile.empty() && mSettings == nullptr)
        {
            const int status = RestoreState(*instance, mLine.stateFile, message);
            if (status != kExitOk)
            {
                return status;
            }
        }
        instances.push_back(std::move(instance));
    }
    const int prepared = openEditor(instances, message);
    if (prepared != kExitOk)
    {
        return prepared;
    }
    const int listed = checkListedTools(*instances.front(), message);
    if (listed != kExitOk)
    {
        return listed;
    }
    mReport.liveObjectsRendering = mSession.liveObjects();

    const int64_t knownFrames = info.frames;
    // Each channel is read twice, for analysis and for render. With several channels one more pass
    // is counted, and sinks.finish is handed the progress too. Stereo with 48000 frames totals 5 x
    // 48000 = 240000, mono 96000; a length of zero or less gives a total of 0.
    const int64_t passes = 2 * info.channels + (info.channels > 1 ? 1 : 0);
    mProgress =
        std::make_unique<Progress>(mShowProgress, knownFrames > 0 ? knownFrames * passes : 0);
    mProgress->setOverall(mOverall);
    mSource = std::make_unique<ChannelSource>(*mReader, mLine.blockFrames);

    ChannelSinks sinks(*writer, mOutput, info.channels);
    // There are never more jobs than channels: 2 channels with a setting of 8 give 2. A setting of
    // 0 or less leaves the choice to DefaultJobs.
    const int jobs = std::min(info.channels, mLine.jobs > 0 ? mLine.jobs : DefaultJobs());
    if (jobs > 1)
    {
        const int rendered = renderChannels(instances, sinks, jobs, message);
        if (rendered != kExitOk)
        {
            return rendered;
        }
    }
    // Skipped when renderChannels did the work. Otherwise all channels share mSource, and each
    // sink is ended before the next one begins.
    for (int channel = 0; jobs <= 1 && channel < info.channels; ++channel)
    {
        ChannelSink* sink = sinks.beginChannel(channel, error);
        if (sink == nullptr)
        {
            return fail(message, error);
        }
        ChannelReport channelReport;
        if (!renderChannel(*instances[static_cast<size_t>(channel)], channel, *mSource, *sink,
                           channelReport, error) ||
            !sinks.endChannel(error))
        {
            return fail(message, "channel " + std::to_string(channel + 1) + ": " + error);
        }
        mReport.frames = channelReport.frames;
        mReport.channels.push_back(std::move(channelReport));
    }
    if (!sinks.finish(mReport.frames, *mProgress, error))
    {
        return fail(message, error);
    }
    mProgress->finish();

    // Closed before anything is moved into place, so a write error that shows only at closing
    // still keeps the old output.
    if (!writer->close(error))
    {
        return fail(message, "cannot write " + mOutput + ": " + error);
    }
    // Audio, saved state and report are moved into place together once all are written.
    OutputSet outputs;
    outputs.add(output);
    std::unique_ptr<OutputFile> stateFile;
    if (!mLine.saveStateFile.empty() && mSettings == nullptr)
    {
        stateFile = std::make_unique<OutputFile>(mLine.saveStateFile);
        if (!instances.front()->saveState(mSession, *stateFile, error))
        {
            return fail(message, error);
        }
        outputs.add(*stateFile);
    }
    std::unique_ptr<OutputFile> pictureFile;
    if (mEditor != nullptr)
    {
        // What the user sees once the render is over: the next timer call shows its outcome.
        mEditor->timer();
        const EditorLayout shown = mEditor->layout();
        if (const EditorView* status = shown.statusLine())
        {
            mReport.hasStatusLine = true;
            mReport.statusText = status->text;
            mReport.statusColour = status->fontColor;
        }
        // The picture is one of the outputs moved into place together.
        if (!mLine.pngFile.empty())
        {
            pictureFile = std::make_unique<OutputFile>(mLine.pngFile);
            const std::string& temporary = pictureFile->temporaryPath();
            int pictured = kExitOk;
            {
                TemporaryFiles::Guard guard;
                pictured = WriteRequestedPicture(*mEditor, temporary, message);
            }
            for (size_t at = message.find(temporary); at != std::string::npos;
                 at = message.find(temporary, at))
            {
                message.replace(at, temporary.size(), mLine.pngFile);
            }
            if (pictured != kExitOk)
            {
                return pictured;
            }
            // The status can be kExitOk with no file written. The picture is then left out of the
            // set, so that the commit is not asked to move a missing file.
            if (FileExists(temporary))
            {
                outputs.add(*pictureFile);
            }
        }
    }
    mEditor.reset();
    instances.clear();
    // The input may be the output's own path: it is closed before the output replaces it.
    mSource.reset();
    mReader.reset();
    mReport.liveObjectsAfter = mSession.liveObjects();
    const int32_t leaked = mReport.liveObjectsAfter - mReport.liveObjectsBefore;
    // A difference in either direction is a failure, and as the commit comes later, the rendered
    // audio is not put in place.
    if (leaked != 0)
    {
        return fail(message, "the plug-in still has " + std::to_string(leaked) +
                                 " live objects after every instance was released");
    }
    std::unique_ptr<OutputFile> reportFile;
    if (!mLine.reportFile.empty() && mLine.reportFile != "-" && mSettings == nullptr)
    {
        reportFile = std::make_unique<OutputFile>(mLine.reportFile);
        // Written after the other outputs because mReport receives the status line and the final
        // count of live objects only in the steps above.
        if (!WriteRenderReport(mReport, *reportFile, error))
        {
            return fail(message, error);
        }
        outputs.add(*reportFile);
    }
    // The interruption is tested first, so the commit is not even started, and fail gives the
    // interruption's text although error is empty.
    if (InterruptRequested() || !outputs.commit(error))
    {
        return fail(message, error);
    }
    // Printed only after the commit, so that stdout does not describe files that were not put in
    // place.
    if (mLine.reportFile == "-")
    {
        const std::string json = RenderReportJson(mReport);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
    }
    return PassedThroughStatus(mReport, message);
}

std::string Decibels(double level)
{
    // Written as a negated comparison so that NaN is caught along with zero, whose logarithm is
    // minus infinity. Levels are amplitudes, hence the factor 20: 1.0 gives "0.0" and 0.5 gives
    // "-6.0".
    if (!(level > 0.0))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(level));
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10.0 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

// "processed in.wav (2 channels, 48000 Hz, 6.0 s) into out.wav: peak -12.0 -> -1.0 dBFS,
// RMS -20.1 -> -9.2 dBFS, in 0.4 s"
std::string SummaryLine(const RenderReport& report, const Render::Levels& in,
                        const Render::Levels& out, double elapsed)
{
    // Pools all channels, because squares and samples are both summed over them. One channel
    // constantly at 1.0 and one silent, 100 samples each, give sqrt(100 / 200) = 0.707, shown as
    // -3.0. No samples give 0, shown as "-inf".
    auto rms = [](const Render::Levels& levels)
    { return levels.samples > 0 ? std::sqrt(levels.squares / levels.samples) : 0.0; };
    return "processed " + report.input + " (" + std::to_string(report.channelCount) +
           (report.channelCount == 1 ? " channel, " : " channels, ") +
           std::to_string(report.sampleRate) + " Hz, " +
           Seconds(report.sampleRate > 0 ? static_cast<double>(report.frames) / report.sampleRate
                                         : 0.0) +
           ") into " + report.output + ": peak " + Decibels(in.peak) + " -> " + Decibels(out.peak) +
           " dBFS, RMS " + Decibels(rms(in)) + " -> " + Decibels(rms(out)) + " dBFS, in " +
           Seconds(elapsed);
}

} // namespace

// Compares the tools that --set names with the count held by the kToolCountId parameter, and
// returns kExitOk when none lies beyond it. Otherwise message and report.error get the same text,
// and the report also takes the editor's status line if there is one.
int RefuseUnlistedTools(const CommandLine& line, PluginInstance& instance, PluginEditor& editor,
                        RenderReport& report, std::string& message)
{
    double value = 0.0;
    if (instance.parameters().GetParameterNormalizedValue(kToolCountId, &value) != AAX_SUCCESS)
    {
        value = 0.0;
    }
    // If the count could not be read, value is 0 and the clamp still leaves tool 1 as listed.
    const int listed = std::clamp(DecodeWholeNumber(value), 1, kToolCount);
    std::string unlisted;
    for (const ParameterSetting& setting : line.settings)
    {
        for (int tool = listed + 1; tool <= kToolCount; ++tool)
        {
            double on = 0.0;
            // The switch is read back from the instance, so one that was set on and later off
            // again is not refused. The blank after each id prevents duplicates and keeps an id
            // from matching the start of a longer one.
            if (setting.id == ToolSwitchId(tool) &&
                unlisted.find(setting.id + " ") == std::string::npos &&
                instance.parameters().GetParameterNormalizedValue(setting.id.c_str(), &on) ==
                    AAX_SUCCESS &&
                on >= 0.5)
            {
                unlisted += setting.id + " ";
            }
        }
    }
    if (unlisted.empty())
    {
        return kExitOk;
    }
    unlisted.pop_back();
    // The timer call comes before the layout is read, so that the status line quoted in the
    // message reflects the new settings.
    editor.timer();
    const EditorLayout shown = editor.layout();
    if (const EditorView* status = shown.statusLine())
    {
        report.hasStatusLine = true;
        report.statusText = status->text;
        report.statusColour = status->fontColor;
    }
    message = "--set switches on " + unlisted + ", but the process request lists only tool" +
              (listed == 1 ? " 1" : "s 1 to " + std::to_string(listed)) + " (\"" + kToolCountId +
              "\" is " + std::to_string(DecodeWholeNumber(value)) + "); the editor says: \"" +
              report.statusText + "\"; nothing was rendered";
    report.error = message;
    return kExitError;
}

// Renders the command line's single input with an editor of its own. Interruptions are watched
// from the start, before any file is opened. The summary line appears only for kExitOk, so a
// render with passed-through channels gets its message but no summary.
int RunRender(const CommandLine& line, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message)
{
    WatchInterruptions();
    const auto started = std::chrono::steady_clock::now();
    Render render(line, session, showProgress, report, line.input, line.output);
    const int status = render.run(message);
    if (status == kExitOk && showProgress && !line.quiet)
    {
        // On a terminal, one line on what was done; scripts read the report.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "calvento-host: %s\n",
                     SummaryLine(report, render.mIn, render.mOut, elapsed).c_str());
    }
    const std::string warning = render.warning();
    if (!warning.empty())
    {
        // Added for failures as well as successes, and placed before the outcome's own text.
        message = warning + (message.empty() ? "" : "\n") + message;
    }
    return status;
}

// Renders one file of a run over several, with the values of `settings` in place of an editor of
// its own. Unlike RunRender, it does not call WatchInterruptions and prints no summary line.
// `settings` must stay alive until it returns.
int RenderOneOfSeveral(const CommandLine& line, PluginSession& session, bool showProgress,
                       const std::string& input, const std::string& output,
                       PluginInstance& settings, const std::string& overall, RenderReport& report,
                       std::string& message)
{
    Render render(line, session, showProgress, report, input, output, &settings, overall);
    const int status = render.run(message);
    const std::string warning = render.warning();
    if (!warning.empty())
    {
        message = warning + (message.empty() ? "" : "\n") + message;
    }
    return status;
}

} // namespace calvento::host
