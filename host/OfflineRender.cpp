#include "host/OfflineRender.h"

#include "host/AudioFile.h"
#include "host/ChannelSinks.h"
#include "host/ChannelSource.h"
#include "host/ChunkRecord.h"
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

#include <memory>
#include <vector>

namespace calvento::host
{
namespace
{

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

class Render
{
public:
    Render(const CommandLine& line, PluginSession& session, bool showProgress, RenderReport& report)
        : mLine(line), mSession(session), mShowProgress(showProgress), mReport(report)
    {
    }

    int run(std::string& message);
    // A word on the input that the user must hear whatever the outcome; empty when none.
    const std::string& warning() const { return mWarning; }

private:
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
    bool prepareInstance(PluginInstance& instance, std::string& error, bool& usage);
    bool renderChannel(PluginInstance& instance, int channel, ChannelSink& sink,
                       ChannelReport& result, std::string& error);
    bool analysisPass(AAX_CHostProcessor& processor, int channel, int64_t& frames,
                      std::string& error);
    bool checkOutputBounds(AAX_CHostProcessor& processor, int64_t frames, std::string& error);
    bool renderPass(AAX_CHostProcessor& processor, int channel, int64_t frames, ChannelSink& sink,
                    std::string& error);
    bool readChannelResult(PluginInstance& instance, ChannelReport& result, std::string& error);
    bool saveState(PluginInstance& instance, OutputFile& file, std::string& error);

    const CommandLine& mLine;
    PluginSession& mSession;
    bool mShowProgress;
    RenderReport& mReport;
    std::unique_ptr<AudioReader> mReader;
    std::unique_ptr<ChannelSource> mSource;
    std::unique_ptr<Progress> mProgress;
    ChunkRecord mState;
    bool mHaveState = false;
    std::string mWarning;
};

bool Render::prepareInstance(PluginInstance& instance, std::string& error, bool& usage)
{
    AAX_IEffectParameters& parameters = instance.parameters();
    if (mHaveState)
    {
        const AAX_Result result =
            parameters.SetChunk(mState.field(kAAX_ChunkIDOffset), mState.record());
        if (result != AAX_SUCCESS)
        {
            error = "the plug-in refused the saved state in " + mLine.stateFile + " (SetChunk " +
                    std::to_string(result) + ")";
            return false;
        }
    }
    for (const ParameterSetting& setting : mLine.settings)
    {
        const AAX_Result result = instance.setParameter(setting.id, setting.value);
        if (result == AAX_ERROR_INVALID_PARAMETER_ID)
        {
            usage = true;
            error = "--set " + setting.id + ": the plug-in has no parameter with that identifier";
            return false;
        }
        if (result != AAX_SUCCESS)
        {
            error =
                "--set " + setting.id + ": " + ResultText("SetParameterNormalizedValue", result);
            return false;
        }
    }
    return true;
}

bool Render::renderChannel(PluginInstance& instance, int channel, ChannelSink& sink,
                           ChannelReport& result, std::string& error)
{
    AAX_CHostProcessor& processor = *instance.processor();
    const std::string label =
        "channel " + std::to_string(channel + 1) + "/" + std::to_string(mReport.channelCount);
    int64_t frames = 0;
    mProgress->setLabel(label + " analysis");
    if (!analysisPass(processor, channel, frames, error) ||
        !checkOutputBounds(processor, frames, error))
    {
        return false;
    }
    mProgress->setLabel(label + " render");
    if (!renderPass(processor, channel, frames, sink, error))
    {
        return false;
    }
    result.channel = channel;
    result.frames = frames;
    return readChannelResult(instance, result, error);
}

// The plug-in sees the whole selection first; `frames` receives its length.
bool Render::analysisPass(AAX_CHostProcessor& processor, int channel, int64_t& frames,
                          std::string& error)
{
    AAX_Result status = processor.PreAnalyze(1, mLine.blockFrames);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreAnalyze", status);
        return false;
    }
    if (!mSource->rewind(error))
    {
        return false;
    }
    for (;;)
    {
        if (InterruptRequested())
        {
            return false;
        }
        const int64_t got = mSource->next(channel, error);
        if (got < 0)
        {
            return false;
        }
        if (got == 0)
        {
            break;
        }
        const float* inputs[1] = {mSource->channelBlock()};
        int32_t window = static_cast<int32_t>(got);
        status = processor.AnalyzeAudio(inputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("AnalyzeAudio", status);
            return false;
        }
        frames += got;
        mProgress->advance(got);
    }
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
bool Render::renderPass(AAX_CHostProcessor& processor, int channel, int64_t frames,
                        ChannelSink& sink, std::string& error)
{
    const int32_t block = mLine.blockFrames;
    AAX_Result status = processor.PreRender(1, 1, block);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreRender", status);
        return false;
    }
    if (!mSource->rewind(error))
    {
        return false;
    }
    std::vector<float> output(static_cast<size_t>(block));
    int64_t rendered = 0;
    for (;;)
    {
        if (InterruptRequested())
        {
            // The plug-in ends its run (and gives up its claim) as after the last block.
            processor.PostRender();
            return false;
        }
        const int64_t got = mSource->next(channel, error);
        if (got < 0)
        {
            return false;
        }
        if (got == 0)
        {
            break;
        }
        if (rendered + got > frames)
        {
            error = "the input file grew during the render";
            return false;
        }
        const float* inputs[1] = {mSource->channelBlock()};
        float* outputs[1] = {output.data()};
        int32_t window = static_cast<int32_t>(got);
        status = processor.RenderAudio(inputs, 1, outputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = ResultText("RenderAudio", status);
            return false;
        }
        if (!sink.write(output.data(), got, error))
        {
            return false;
        }
        rendered += got;
        mProgress->advance(got);
    }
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

bool Render::saveState(PluginInstance& instance, OutputFile& file, std::string& error)
{
    AAX_IEffectParameters& parameters = instance.parameters();
    AAX_CTypeID chunkID = 0;
    AAX_Result result = parameters.GetChunkIDFromIndex(0, &chunkID);
    uint32_t size = 0;
    if (result == AAX_SUCCESS)
    {
        result = parameters.GetChunkSize(chunkID, &size);
    }
    if (result != AAX_SUCCESS)
    {
        error = "cannot save the state: " + ResultText("GetChunkSize", result);
        return false;
    }
    // The host fills the identifiers of the header; the plug-in writes size, version, name
    // and data.
    ChunkRecord record(size);
    for (const auto& [number, value] : mSession.effect().properties)
    {
        if (number == AAX_eProperty_ManufacturerID)
            record.setField(kChunkManufacturerOffset, static_cast<uint32_t>(value));
        else if (number == AAX_eProperty_ProductID)
            record.setField(kChunkProductOffset, static_cast<uint32_t>(value));
        else if (number == AAX_eProperty_PlugInID_AudioSuite)
            record.setField(kChunkPlugInOffset, static_cast<uint32_t>(value));
    }
    record.setField(kAAX_ChunkIDOffset, chunkID);
    result = parameters.GetChunk(chunkID, record.record());
    if (result != AAX_SUCCESS)
    {
        error = "cannot save the state: " + ResultText("GetChunk", result);
        return false;
    }
    if (record.dataSize() != static_cast<int32_t>(size))
    {
        error = "cannot save the state: the plug-in wrote a chunk of " +
                std::to_string(record.dataSize()) + " bytes into a record of " +
                std::to_string(size);
        return false;
    }
    return record.writeTo(file, error);
}

int Render::run(std::string& message)
{
    std::string error;
    mReader = OpenAudioReader(mLine.input, error);
    if (mReader == nullptr)
    {
        return fail(message, error);
    }
    const AudioInfo& info = mReader->info();
    mReport.input = mLine.input;
    mReport.output = mLine.output;
    mReport.format = info.description;
    mReport.sampleRate = info.sampleRate;
    mReport.channelCount = info.channels;
    mReport.blockFrames = mLine.blockFrames;
    mReport.inputDeclaredFrames = info.declaredFrames;
    if (info.declaredFrames >= 0)
    {
        mWarning = "warning: " + mLine.input +
                   " ends before the length its header gives: " + std::to_string(info.frames) +
                   " of " + std::to_string(info.declaredFrames) +
                   " frames; the frames present are rendered";
    }

    if (!mLine.stateFile.empty())
    {
        if (!mState.load(mLine.stateFile, error))
        {
            return fail(message, error);
        }
        mHaveState = true;
    }

    // The output goes to a temporary file beside OUT and replaces OUT only when complete.
    OutputFile output(mLine.output);
    std::unique_ptr<AudioWriter> writer;
    {
        TemporaryFiles::Guard guard;
        writer = CreateAudioWriter(output.temporaryPath(), info, error);
    }
    if (writer == nullptr)
    {
        return fail(message, "cannot write " + mLine.output + ": " + error);
    }

    mReport.liveObjectsBefore = mSession.liveObjects();
    // One instance per channel, all alive together as in a multi-mono insert.
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int channel = 0; channel < info.channels; ++channel)
    {
        auto instance =
            PluginInstance::Create(mSession, static_cast<float>(info.sampleRate), true, error);
        if (instance == nullptr)
        {
            return fail(message, error);
        }
        bool usage = false;
        if (!prepareInstance(*instance, error, usage))
        {
            return fail(message, error, usage ? kExitUsage : kExitError);
        }
        instances.push_back(std::move(instance));
    }
    mReport.liveObjectsRendering = mSession.liveObjects();

    const int64_t knownFrames = info.frames;
    const int64_t passes = 2 * info.channels + (info.channels > 1 ? 1 : 0);
    mProgress =
        std::make_unique<Progress>(mShowProgress, knownFrames > 0 ? knownFrames * passes : 0);
    mSource = std::make_unique<ChannelSource>(*mReader, mLine.blockFrames);

    ChannelSinks sinks(*writer, mLine.output, info.channels);
    for (int channel = 0; channel < info.channels; ++channel)
    {
        ChannelSink* sink = sinks.beginChannel(channel, error);
        if (sink == nullptr)
        {
            return fail(message, error);
        }
        ChannelReport channelReport;
        if (!renderChannel(*instances[static_cast<size_t>(channel)], channel, *sink, channelReport,
                           error) ||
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

    if (!writer->close(error))
    {
        return fail(message, "cannot write " + mLine.output + ": " + error);
    }
    // Audio, saved state and report are moved into place together once all are written.
    OutputSet outputs;
    outputs.add(output);
    std::unique_ptr<OutputFile> stateFile;
    if (!mLine.saveStateFile.empty())
    {
        stateFile = std::make_unique<OutputFile>(mLine.saveStateFile);
        if (!saveState(*instances.front(), *stateFile, error))
        {
            return fail(message, error);
        }
        outputs.add(*stateFile);
    }
    instances.clear();
    // The input may be the output's own path: it is closed before the output replaces it.
    mSource.reset();
    mReader.reset();
    mReport.liveObjectsAfter = mSession.liveObjects();
    if (mReport.liveObjectsAfter != 0)
    {
        return fail(message, "the plug-in still has " + std::to_string(mReport.liveObjectsAfter) +
                                 " live objects after every instance was released");
    }
    std::unique_ptr<OutputFile> reportFile;
    if (!mLine.reportFile.empty())
    {
        reportFile = std::make_unique<OutputFile>(mLine.reportFile);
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
    return PassedThroughStatus(mReport, message);
}

} // namespace

int RunRender(const CommandLine& line, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message)
{
    WatchInterruptions();
    Render render(line, session, showProgress, report);
    const int status = render.run(message);
    const std::string warning = render.warning();
    if (!warning.empty())
    {
        message = warning + (message.empty() ? "" : "\n") + message;
    }
    return status;
}

} // namespace calvento::host
