#include "host/render/OfflineRender.h"

#include "host/render/RenderRun.h"

#include "host/audio/AudioFile.h"
#include "host/driver/ChunkRecord.h"
#include "host/driver/PluginInstance.h"
#include "host/editor/EditorCommand.h"
#include "host/output/HostSystem.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"
#include "host/output/TemporaryFiles.h"
#include "host/render/ChannelSinks.h"
#include "host/render/ChannelSource.h"
#include "host/render/PassThroughReason.h"
#include "host/terminal/Interruption.h"
#include "host/terminal/Progress.h"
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

// Whether the output holds integer samples, which clip beyond -1 to 1; float and lossy
// encodings hold such values.
bool HoldsIntegers(const AudioInfo& info)
{
    std::string text = info.description;
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* kind : {"float", "double", "vorbis", "opus", "mpeg"})
    {
        if (text.find(kind) != std::string::npos)
            return false;
    }
    return true;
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
            if (!message.empty())
            {
                message += "\n";
            }
            // All exchange files in use, or which way the answer failed, says more than the
            // status's meaning; a selection too long for one file is said after it.
            const std::string reason =
                PassThroughReason(channel.statusCode, channel.frames, report.sampleRate,
                                  channel.answerWaitMs, channel.answerDeadlineMs);
            message += "channel " + std::to_string(channel.channel + 1) +
                       ": the audio passed through unprocessed: status " +
                       std::to_string(channel.statusCode) + ", " +
                       (ReasonReplacesMeaning(channel.statusCode) && !reason.empty()
                            ? reason
                            : DescribeLinkStatus(channel.statusCode) +
                                  (reason.empty() ? "" : ": " + reason));
            status = kExitPassedThrough;
        }
    }
    return status;
}

} // namespace

int DefaultJobs()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(std::min<unsigned>(count, kMaxJobs));
}

int RenderRun::run(std::string& message)
{
    std::string error;
    // Every place something is written was checked before the run (CheckCommandFiles).
    // The input as it is before the first read: the render checks at its end that every
    // channel read this same file.
    const FileFacts inputBefore = InspectFile(mInput);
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
    mReport.blockFrames = mOptions.blockFrames;
    mReport.inputDeclaredFrames = info.declaredFrames;
    if (info.declaredFrames >= 0)
    {
        mWarning = "warning: " + mInput +
                   " ends before the length its header gives: " + std::to_string(info.frames) +
                   " of " + std::to_string(info.declaredFrames) +
                   " frames; the frames present are rendered";
    }

    // OUT's extension chooses its container; the rest of the format is the input's.
    AudioInfo outputInfo = info;
    outputInfo.dither = mOptions.dither;
    std::string formatNote;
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
            if (error.compare(0, prefix.size(), prefix) == 0)
                error = error.substr(prefix.size());
        }
        return fail(message, "cannot write " + mOutput + ": " + error);
    }

    mReport.liveObjectsBefore = mSession.liveObjects();
    // One instance per channel, all alive together as in a multi-mono insert: a render of one
    // file holds them in its editor session, a file of a run over several holds its own.
    std::vector<std::unique_ptr<PluginInstance>> ownInstances;
    const float rate = static_cast<float>(info.sampleRate);
    const int prepared = mSettings == nullptr
                             ? openEditor(info.channels, rate, message)
                             : takeSettings(info.channels, rate, ownInstances, message);
    if (prepared != kExitOk)
    {
        return prepared;
    }
    std::vector<std::unique_ptr<PluginInstance>>& instances =
        mEditor != nullptr ? mEditor->instances() : ownInstances;
    if (mEditor != nullptr)
    {
        // What the request will ask for, named as the editor's rows name it.
        const LayoutDescription layout = mEditor->editor().layout();
        mReport.choices = ChoicesOf(ValuesOf(*instances.front()), &layout, rate);
        mReport.hasChoices = true;
    }
    mReport.liveObjectsRendering = mSession.liveObjects();

    const int64_t knownFrames = info.frames;
    const int64_t passes = 2 * info.channels + (info.channels > 1 ? 1 : 0);
    mProgress =
        std::make_unique<Progress>(mShowProgress, knownFrames > 0 ? knownFrames * passes : 0);
    mProgress->setOverall(mOverall);
    mSource = std::make_unique<ChannelSource>(*mReader, mOptions.blockFrames);

    mClips = HoldsIntegers(outputInfo);
    mMeter =
        (mSettings == nullptr && mShowProgress && !mOptions.quiet) || !mOptions.reportFile.empty();
    mClipped.assign(static_cast<size_t>(info.channels), 0);
    mChannelIn.assign(static_cast<size_t>(info.channels), Levels());
    mChannelOut.assign(static_cast<size_t>(info.channels), Levels());
    ChannelSinks sinks(*writer, mOutput, info.channels, info.frames);
    mWriterCountsClips = sinks.writesDirectly();
    const int jobs = std::min(info.channels, mOptions.jobs > 0 ? mOptions.jobs : DefaultJobs());
    if (jobs > 1)
    {
        const int rendered = renderChannels(instances, sinks, jobs, message);
        if (rendered != kExitOk)
        {
            return rendered;
        }
    }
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
        if (mWriterCountsClips)
        {
            mClipped[static_cast<size_t>(channel)] = writer->clippedSamples();
        }
        mReport.frames = channelReport.frames;
        mReport.channels.push_back(std::move(channelReport));
    }
    if (!sinks.finish(mReport.frames, *mProgress, error))
    {
        return fail(message, error);
    }
    mProgress->finish();

    if (!writer->close(error))
    {
        return fail(message, "cannot write " + mOutput + ": " + error);
    }
    // Channels rendered side by side (and one after another) each read the input: a file
    // changed meanwhile would give an output made of two versions.
    const FileFacts inputAfter = InspectFile(mInput);
    if (inputBefore.exists &&
        (inputAfter.identity != inputBefore.identity || inputAfter.size != inputBefore.size ||
         inputAfter.modified != inputBefore.modified))
    {
        return fail(message, mInput +
                                 " changed while it was rendered (it was written to or replaced); "
                                 "nothing was written: render it again once it is complete");
    }
    const bool passedThrough = std::any_of(mReport.channels.begin(), mReport.channels.end(),
                                           [](const ChannelReport& channel)
                                           { return IsFailureStatus(channel.statusCode); });
    // Unprocessed audio never lands under the output's name unasked, and a recording is
    // never rewritten with its own audio.
    const bool writeAudio = !passedThrough || (mOptions.allowPassThrough && !mOptions.inPlace);
    if (!writeAudio)
    {
        mReport.notWritten =
            mOptions.inPlace ? mOutput + " was left as it was: its audio was not processed"
                             : mOutput + " was not written" +
                                   (InspectOutputPath(mOutput) == OutputTarget::Missing
                                        ? std::string()
                                        : std::string(" (the existing file was left as it was)")) +
                                   ": audio passed through unprocessed; --allow-pass-through "
                                   "writes it";
    }
    noteLevels(writeAudio);
    // Audio, saved state and report are moved into place together once all are written.
    OutputSet outputs;
    if (writeAudio)
    {
        outputs.add(output);
    }
    mReport.outputWritten = writeAudio;
    if (mEditor != nullptr)
    {
        const int saved = mEditor->addSavedState(mOptions.saveStateFile, outputs, message);
        if (saved != kExitOk)
        {
            return fail(message, message);
        }
        // What the user sees once the render is over: the next timer call shows its outcome.
        const ShownStatus shown = mEditor->status();
        mReport.hasStatusLine = shown.shown;
        mReport.statusText = shown.text;
        mReport.statusColour = shown.colour;
        // The picture is one of the outputs moved into place together.
        const int pictured = mEditor->addPicture(mOptions.pngFile, outputs, message);
        if (pictured != kExitOk)
        {
            return pictured;
        }
    }
    mEditor.reset();
    ownInstances.clear();
    // The input may be the output's own path: it is closed before the output replaces it.
    mSource.reset();
    mReader.reset();
    mReport.liveObjectsAfter = mSession.liveObjects();
    const int32_t leaked = mReport.liveObjectsAfter - mReport.liveObjectsBefore;
    if (leaked != 0)
    {
        return fail(message, "the plug-in still has " + std::to_string(leaked) +
                                 " live objects after every instance was released");
    }
    std::unique_ptr<OutputFile> reportFile;
    if (!mOptions.reportFile.empty() && mOptions.reportFile != "-" && mSettings == nullptr)
    {
        reportFile = std::make_unique<OutputFile>(mOptions.reportFile);
        if (!WriteRenderReport(mReport, *reportFile, error))
        {
            return fail(message, error);
        }
        outputs.add(*reportFile);
    }
    if (InterruptRequested() || !outputs.commit(error))
    {
        return fail(message, error);
    }
    if (!outputs.notes().empty())
    {
        mWarning += std::string(mWarning.empty() ? "" : "\n") + outputs.notes();
    }
    if (mOptions.reportFile == "-")
    {
        const std::string json = RenderReportJson(mReport);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
    }
    const int status = PassedThroughStatus(mReport, message);
    if (!mReport.notWritten.empty())
    {
        message += "\n" + mReport.notWritten;
    }
    return status;
}

// The levels of the summary and the report, the output's from the samples written, and a
// warning for samples an integer output clipped.
void RenderRun::noteLevels(bool written)
{
    const auto rms = [](const Levels& levels)
    { return levels.samples > 0 ? std::sqrt(levels.squares / levels.samples) : 0.0; };
    mReport.inputPeak = mIn.peak;
    mReport.inputRms = rms(mIn);
    mReport.outputPeak = mOut.peak;
    mReport.outputRms = rms(mOut);
    int64_t clipped = 0;
    std::string perChannel;
    for (ChannelReport& channel : mReport.channels)
    {
        const auto index = static_cast<size_t>(channel.channel);
        channel.clippedSamples = index < mClipped.size() ? mClipped[index] : 0;
        if (index < mChannelIn.size() && index < mChannelOut.size())
        {
            channel.inputPeak = mChannelIn[index].peak;
            channel.inputRms = rms(mChannelIn[index]);
            channel.outputPeak = mChannelOut[index].peak;
            channel.outputRms = rms(mChannelOut[index]);
        }
        clipped += channel.clippedSamples;
        if (channel.clippedSamples > 0)
        {
            perChannel += std::string(perChannel.empty() ? "" : ", ") + "channel " +
                          std::to_string(channel.channel + 1) + ": " +
                          std::to_string(channel.clippedSamples);
        }
    }
    if (clipped > 0 && written)
    {
        mWarning += std::string(mWarning.empty() ? "" : "\n") + "warning: " + mOutput + ": " +
                    std::to_string(clipped) + " sample" + (clipped == 1 ? "" : "s") +
                    " beyond full scale clipped (" + perChannel +
                    "); lower the level, or write a float file";
    }
}

namespace
{

std::string Decibels(double level)
{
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
// Each channel's levels on a line of its own, numbered as the report numbers them; nothing for
// a single channel, whose levels are the summary's.
std::string ChannelLevelLines(const RenderReport& report)
{
    if (report.channels.size() < 2)
        return std::string();
    std::string lines;
    for (const ChannelReport& channel : report.channels)
    {
        lines +=
            "\n  channel " + std::to_string(channel.channel + 1) + ": peak " +
            Decibels(channel.inputPeak) + " -> " + Decibels(channel.outputPeak) + " dBFS, RMS " +
            Decibels(channel.inputRms) + " -> " + Decibels(channel.outputRms) + " dBFS" +
            (channel.clippedSamples > 0 ? ", " + std::to_string(channel.clippedSamples) + " clipped"
                                        : std::string());
    }
    return lines;
}

std::string SummaryLine(const RenderReport& report, const RenderRun::Levels& in,
                        const RenderRun::Levels& out, double elapsed)
{
    auto rms = [](const RenderRun::Levels& levels)
    { return levels.samples > 0 ? std::sqrt(levels.squares / levels.samples) : 0.0; };
    return "processed " + report.input +
           (report.hasChoices ? " with " + ChoicesText(report.choices) : "") + " (" +
           std::to_string(report.channelCount) +
           (report.channelCount == 1 ? " channel, " : " channels, ") +
           std::to_string(report.sampleRate) + " Hz, " +
           Seconds(report.sampleRate > 0 ? static_cast<double>(report.frames) / report.sampleRate
                                         : 0.0) +
           ") into " + report.output + ": peak " + Decibels(in.peak) + " -> " + Decibels(out.peak) +
           " dBFS, RMS " + Decibels(rms(in)) + " -> " + Decibels(rms(out)) + " dBFS, in " +
           Seconds(elapsed) + ChannelLevelLines(report);
}

} // namespace

int RunRender(const RenderOptions& options, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message)
{
    WatchInterruptions();
    const auto started = std::chrono::steady_clock::now();
    RenderRun render(options, session, showProgress, report, options.input, options.output);
    const int status = render.run(message);
    if (status == kExitOk && showProgress && !options.quiet)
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
        message = warning + (message.empty() ? "" : "\n") + message;
    }
    return status;
}

int RenderOneOfSeveral(const RenderOptions& options, PluginSession& session, bool showProgress,
                       const std::string& input, const std::string& output,
                       PluginInstance& settings, const std::string& overall, RenderReport& report,
                       std::string& message)
{
    RenderRun render(options, session, showProgress, report, input, output, &settings, overall);
    const int status = render.run(message);
    const std::string warning = render.warning();
    if (!warning.empty())
    {
        message = warning + (message.empty() ? "" : "\n") + message;
    }
    return status;
}

} // namespace calvento::host
