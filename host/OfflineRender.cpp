#include "host/OfflineRender.h"

#include "host/AudioFile.h"
#include "host/ChunkRecord.h"
#include "host/JsonWriter.h"
#include "host/OutputFile.h"
#include "host/PluginInstance.h"
#include "host/Progress.h"
#include "platform/aax/AAX_CHostProcessor.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace calvento::host
{
namespace
{

std::string ResultText(const char* operation, AAX_Result result)
{
    return std::string("the plug-in's ") + operation + " failed with " + std::to_string(result);
}

// Frames read from or written to a file at a time: larger than a host block, so that the
// files see few large transfers; the buffers stay this size whatever the file's length.
constexpr int64_t kTransferFrames = 65536;

// Reads the input in large pieces and hands out one channel of it one block at a time.
class ChannelSource
{
public:
    ChannelSource(AudioReader& reader, int blockFrames)
        : mReader(reader), mChannels(reader.info().channels),
          mChunkFrames(std::max<int64_t>(blockFrames, kTransferFrames)),
          mInterleaved(static_cast<size_t>(mChunkFrames) * static_cast<size_t>(mChannels)),
          mChannel(static_cast<size_t>(blockFrames)), mBlockFrames(blockFrames)
    {
    }

    bool rewind(std::string& error)
    {
        mAvailable = 0;
        mUsed = 0;
        return mReader.rewind(error);
    }

    // The next block of `channel` into channelBlock(); answers its frames, 0 at the end and
    // -1 on a read error.
    int64_t next(int channel, std::string& error)
    {
        if (mUsed == mAvailable)
        {
            mAvailable = mReader.read(mInterleaved.data(), mChunkFrames, error);
            mUsed = 0;
            if (mAvailable <= 0)
            {
                const int64_t result = mAvailable;
                mAvailable = 0;
                return result;
            }
        }
        const int64_t frames = std::min<int64_t>(mBlockFrames, mAvailable - mUsed);
        const float* from = mInterleaved.data() + mUsed * mChannels + channel;
        for (int64_t frame = 0; frame < frames; ++frame)
        {
            mChannel[static_cast<size_t>(frame)] = from[frame * mChannels];
        }
        mUsed += frames;
        return frames;
    }

    float* channelBlock() { return mChannel.data(); }

private:
    AudioReader& mReader;
    int mChannels;
    int64_t mChunkFrames;
    std::vector<float> mInterleaved;
    std::vector<float> mChannel;
    int mBlockFrames;
    int64_t mAvailable = 0;
    int64_t mUsed = 0;
};

// Where the rendered samples of one channel go: straight into the output file for a mono
// file, otherwise into a temporary file of raw floats beside the output that the final
// pass interleaves.
class ChannelSink
{
public:
    virtual ~ChannelSink() = default;
    virtual bool write(const float* samples, int64_t frames, std::string& error) = 0;
};

// Collects blocks into large pieces for the output file; flush() writes the rest.
class WriterSink final : public ChannelSink
{
public:
    explicit WriterSink(AudioWriter& writer) : mWriter(writer)
    {
        mPending.reserve(static_cast<size_t>(kTransferFrames));
    }
    bool write(const float* samples, int64_t frames, std::string& error) override
    {
        mPending.insert(mPending.end(), samples, samples + frames);
        return static_cast<int64_t>(mPending.size()) < kTransferFrames || flush(error);
    }
    bool flush(std::string& error)
    {
        const bool ok =
            mWriter.write(mPending.data(), static_cast<int64_t>(mPending.size()), error);
        mPending.clear();
        return ok;
    }

private:
    AudioWriter& mWriter;
    std::vector<float> mPending;
};

class RawFile final : public ChannelSink
{
public:
    RawFile(const std::string& output, int channel) : mFile(output, "ch" + std::to_string(channel))
    {
    }
    ~RawFile() override { closeFile(); }

    bool create(std::string& error)
    {
        mStream = std::fopen(mFile.temporaryPath().c_str(), "w+b");
        if (mStream == nullptr)
        {
            error = "cannot create " + mFile.temporaryPath() + ": " + std::strerror(errno);
            return false;
        }
        std::setvbuf(mStream, nullptr, _IOFBF,
                     static_cast<size_t>(kTransferFrames) * sizeof(float));
        return true;
    }
    bool write(const float* samples, int64_t frames, std::string& error) override
    {
        const size_t count = static_cast<size_t>(frames);
        if (std::fwrite(samples, sizeof(float), count, mStream) != count)
        {
            error = "cannot write " + mFile.temporaryPath() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    bool rewind(std::string& error)
    {
        if (std::fflush(mStream) != 0 || std::fseek(mStream, 0, SEEK_SET) != 0)
        {
            error = "cannot read back " + mFile.temporaryPath();
            return false;
        }
        return true;
    }
    bool read(float* samples, int64_t frames, std::string& error)
    {
        const size_t count = static_cast<size_t>(frames);
        if (std::fread(samples, sizeof(float), count, mStream) != count)
        {
            error = "cannot read back " + mFile.temporaryPath();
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
    std::FILE* mStream = nullptr;
};

class Render
{
public:
    Render(const CommandLine& line, PluginSession& session, bool showProgress, RenderReport& report)
        : mLine(line), mSession(session), mShowProgress(showProgress), mReport(report)
    {
    }

    int run(std::string& message);

private:
    int fail(std::string& message, const std::string& text, int status = kExitError)
    {
        message = text;
        return status;
    }
    bool prepareInstance(PluginInstance& instance, std::string& error, bool& usage);
    bool renderChannel(PluginInstance& instance, int channel, ChannelSink& sink,
                       ChannelReport& result, std::string& error);
    bool interleave(std::vector<std::unique_ptr<RawFile>>& channels, AudioWriter& writer,
                    std::string& error);
    bool saveState(PluginInstance& instance, std::string& error);

    const CommandLine& mLine;
    PluginSession& mSession;
    bool mShowProgress;
    RenderReport& mReport;
    std::unique_ptr<AudioReader> mReader;
    std::unique_ptr<ChannelSource> mSource;
    std::unique_ptr<Progress> mProgress;
    ChunkRecord mState;
    bool mHaveState = false;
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
    const int32_t block = mLine.blockFrames;
    const std::string label =
        "channel " + std::to_string(channel + 1) + "/" + std::to_string(mReport.channelCount);

    // Analysis pass: the plug-in sees the whole selection first.
    mProgress->setLabel(label + " analysis");
    AAX_Result status = processor.PreAnalyze(1, block);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PreAnalyze", status);
        return false;
    }
    if (!mSource->rewind(error))
    {
        return false;
    }
    int64_t analysed = 0;
    for (;;)
    {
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
        analysed += got;
        mProgress->advance(got);
    }
    status = processor.PostAnalyze();
    if (status != AAX_SUCCESS)
    {
        error = ResultText("PostAnalyze", status);
        return false;
    }

    int64_t start = 0;
    int64_t end = 0;
    status = processor.InitOutputBounds(0, analysed, &start, &end);
    if (status != AAX_SUCCESS)
    {
        error = ResultText("InitOutputBounds", status);
        return false;
    }
    if (start != 0 || end != analysed)
    {
        error = "the plug-in asked for output bounds " + std::to_string(start) + " to " +
                std::to_string(end) + " for a selection of " + std::to_string(analysed) +
                " frames; this host renders only clips of the selection's length";
        return false;
    }

    // Render pass.
    mProgress->setLabel(label + " render");
    status = processor.PreRender(1, 1, block);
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
        const int64_t got = mSource->next(channel, error);
        if (got < 0)
        {
            return false;
        }
        if (got == 0)
        {
            break;
        }
        if (rendered + got > analysed)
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
    if (rendered != analysed)
    {
        error = "the input file changed during the render";
        return false;
    }

    result.channel = channel;
    result.frames = rendered;
    double value = 0.0;
    status = instance.parameters().GetParameterNormalizedValue(kStatusId, &value);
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

bool Render::interleave(std::vector<std::unique_ptr<RawFile>>& channels, AudioWriter& writer,
                        std::string& error)
{
    mProgress->setLabel("writing output");
    const int count = static_cast<int>(channels.size());
    const int64_t block = kTransferFrames;
    std::vector<float> channel(static_cast<size_t>(block));
    std::vector<float> frames(static_cast<size_t>(block * count));
    for (auto& file : channels)
    {
        if (!file->rewind(error))
        {
            return false;
        }
    }
    for (int64_t done = 0; done < mReport.frames;)
    {
        const int64_t now = std::min(block, mReport.frames - done);
        for (int c = 0; c < count; ++c)
        {
            if (!channels[static_cast<size_t>(c)]->read(channel.data(), now, error))
            {
                return false;
            }
            for (int64_t f = 0; f < now; ++f)
            {
                frames[static_cast<size_t>(f * count + c)] = channel[static_cast<size_t>(f)];
            }
        }
        if (!writer.write(frames.data(), now, error))
        {
            return false;
        }
        done += now;
        mProgress->advance(now);
    }
    return true;
}

bool Render::saveState(PluginInstance& instance, std::string& error)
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
    return record.save(mLine.saveStateFile, error);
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
    std::unique_ptr<AudioWriter> writer = CreateAudioWriter(output.temporaryPath(), info, error);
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

    std::vector<std::unique_ptr<RawFile>> rawChannels;
    WriterSink direct(*writer);
    for (int channel = 0; channel < info.channels; ++channel)
    {
        ChannelSink* sink = &direct;
        if (info.channels > 1)
        {
            rawChannels.push_back(std::make_unique<RawFile>(mLine.output, channel));
            if (!rawChannels.back()->create(error))
            {
                return fail(message, error);
            }
            sink = rawChannels.back().get();
        }
        ChannelReport channelReport;
        if (!renderChannel(*instances[static_cast<size_t>(channel)], channel, *sink, channelReport,
                           error) ||
            (sink == &direct && !direct.flush(error)))
        {
            return fail(message, "channel " + std::to_string(channel + 1) + ": " + error);
        }
        mReport.frames = channelReport.frames;
        mReport.channels.push_back(std::move(channelReport));
    }
    if (info.channels > 1 && !interleave(rawChannels, *writer, error))
    {
        return fail(message, error);
    }
    rawChannels.clear();
    mProgress->finish();

    if (!writer->close(error))
    {
        return fail(message, "cannot write " + mLine.output + ": " + error);
    }
    if (!mLine.saveStateFile.empty() && !saveState(*instances.front(), error))
    {
        return fail(message, error);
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
    if (!output.commit(error))
    {
        return fail(message, error);
    }
    if (!mLine.reportFile.empty())
    {
        OutputFile reportFile(mLine.reportFile);
        const std::string json = RenderReportJson(mReport);
        std::FILE* file = std::fopen(reportFile.temporaryPath().c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(json.data(), 1, json.size(), file) == json.size();
        const bool closed = file != nullptr && std::fclose(file) == 0;
        if (!written || !closed || !reportFile.commit(error))
        {
            return fail(message, "cannot write the report " + mLine.reportFile);
        }
    }

    int status = kExitOk;
    for (const ChannelReport& channel : mReport.channels)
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

} // namespace

int RunRender(const CommandLine& line, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message)
{
    return Render(line, session, showProgress, report).run(message);
}

std::string RenderReportJson(const RenderReport& report)
{
    JsonWriter json;
    json.beginObject();
    json.key("input").string(report.input);
    json.key("output").string(report.output);
    json.key("format").string(report.format);
    json.key("sampleRate").number(report.sampleRate);
    json.key("channelCount").number(report.channelCount);
    json.key("frames").number(report.frames);
    json.key("blockFrames").number(report.blockFrames);
    json.key("instances").number(static_cast<int64_t>(report.channels.size()));
    json.key("liveObjects").beginObject();
    json.key("before").number(report.liveObjectsBefore);
    json.key("whileRendering").number(report.liveObjectsRendering);
    json.key("after").number(report.liveObjectsAfter);
    json.endObject();
    json.key("channels").beginArray();
    for (const ChannelReport& channel : report.channels)
    {
        json.beginObject();
        json.key("channel").number(channel.channel);
        json.key("frames").number(channel.frames);
        json.key("comm").number(channel.statusCode);
        json.key("meaning").string(DescribeLinkStatus(channel.statusCode));
        json.key("processed").boolean(!IsFailureStatus(channel.statusCode));
        json.key("parameters").beginObject();
        for (const auto& [id, value] : channel.values)
        {
            json.key(id).singleNumber(static_cast<float>(value));
        }
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}

} // namespace calvento::host
