/*
 * Turns the record of a render into JSON and puts it in a file. SaveRenderReport opens the output,
 * WriteRenderReport fills it with the text that RenderReportJson builds in memory, and the commit
 * comes last, only after a complete write. The functions that take a JsonWriter add to whatever
 * the caller has begun, so the same report can also stand inside a larger document. Facts that do
 * not apply to a render are mostly left out rather than written empty.
 */
#include "host/render/RenderReport.h"

#include "host/output/JsonWriter.h"
#include "host/output/OutputFile.h"
#include "plugin/protocol/StatusCodes.h"

#include <cmath>

namespace calvento::host
{

std::string RenderReportJson(const RenderReport& report)
{
    JsonWriter json;
    WriteRenderReportJson(json, report);
    return json.text();
}

// Adds a member to an object the caller has already begun and must end itself. The colour is an
// array in the order red, green, blue, alpha; the casts pass its components on as plain integers.
void WriteStatusLineJson(JsonWriter& json, const std::string& text, const VSTGUI::CColor& c)
{
    json.key("statusLine").beginObject();
    json.key("text").string(text);
    json.key("colour").beginArray();
    json.number(static_cast<int>(c.red)).number(static_cast<int>(c.green));
    json.number(static_cast<int>(c.blue)).number(static_cast<int>(c.alpha));
    json.endArray();
    json.endObject();
}

namespace
{

// Levels in dBFS (null for silence), the output's from the samples written.
void WriteLevelsJson(JsonWriter& json, double inputPeak, double inputRms, double outputPeak,
                     double outputRms)
{
    json.key("levels").beginObject();
    const std::pair<const char*, double> levels[] = {{"inputPeak", inputPeak},
                                                     {"inputRms", inputRms},
                                                     {"outputPeak", outputPeak},
                                                     {"outputRms", outputRms}};
    // 20 * log10(level), rounded to one decimal: 0.5 gives -60.2, rounded to -60 and written as
    // -6.0, and full scale 1.0 gives 0. Zero has no logarithm, hence the null for silence.
    for (const auto& [name, level] : levels)
    {
        json.key(name);
        if (level > 0.0)
            json.number(std::round(200.0 * std::log10(level)) / 10.0);
        else
            json.null();
    }
    json.endObject();
}

} // namespace

void WriteRenderReportJson(JsonWriter& json, const RenderReport& report)
{
    json.beginObject();
    json.key("input").string(report.input);
    json.key("output").string(report.output);
    json.key("format").string(report.format);
    json.key("sampleRate").number(report.sampleRate);
    json.key("channelCount").number(report.channelCount);
    json.key("frames").number(report.frames);
    // A negative declared count means the input was not cut short; zero or more is the length it
    // claimed, written beside the frames actually rendered.
    json.key("inputTruncated").boolean(report.inputDeclaredFrames >= 0);
    if (report.inputDeclaredFrames >= 0)
    {
        json.key("inputDeclaredFrames").number(report.inputDeclaredFrames);
    }
    json.key("blockFrames").number(report.blockFrames);
    // WriteChoicesJson supplies only the members, so the object around them is begun and ended
    // here.
    if (report.hasChoices)
    {
        json.key("ran").beginObject();
        WriteChoicesJson(json, report.choices);
        json.endObject();
    }
    if (!report.error.empty())
    {
        json.key("error").string(report.error);
    }
    json.key("outputWritten").boolean(report.outputWritten);
    if (!report.notWritten.empty())
    {
        json.key("notWritten").string(report.notWritten);
    }
    // A negative peak leaves the levels out altogether. A peak of 0.0 is silence and still writes
    // them, with null for the output. The same test serves each channel below.
    if (report.outputPeak >= 0.0)
    {
        WriteLevelsJson(json, report.inputPeak, report.inputRms, report.outputPeak,
                        report.outputRms);
    }
    // Counts the channel results, not the channels of the input: a side-by-side render adds its
    // results only after every channel has succeeded, so this can be 0 while channelCount is not.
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
        json.key("channel").number(channel.channel + 1); // as the terminal numbers it
        json.key("frames").number(channel.frames);
        json.key("comm").number(channel.statusCode);
        json.key("meaning").string(DescribeLinkStatus(channel.statusCode));
        json.key("processed").boolean(!IsFailureStatus(channel.statusCode));
        json.key("clippedSamples").number(channel.clippedSamples);
        if (channel.outputPeak >= 0.0)
        {
            WriteLevelsJson(json, channel.inputPeak, channel.inputRms, channel.outputPeak,
                            channel.outputRms);
        }
        json.key("parameters").beginObject();
        // The identifiers become the keys, in the order the instance listed its parameters, and
        // each value is narrowed to single precision before it is written.
        for (const auto& [id, value] : channel.values)
        {
            json.key(id).singleNumber(static_cast<float>(value));
        }
        json.endObject();
        json.endObject();
    }
    json.endArray();
    if (report.hasStatusLine)
    {
        WriteStatusLineJson(json, report.statusText, report.statusColour);
    }
    json.endObject();
}

// A failed write skips the commit. Either failure ends in one message that names the path and
// replaces the detail already in `error`.
bool SaveRenderReport(const RenderReport& report, const std::string& path, std::string& error)
{
    OutputFile file(path);
    if (!WriteRenderReport(report, file, error) || !file.commit(error))
    {
        error = "cannot write the report " + path;
        return false;
    }
    return true;
}

// Leaves the commit to the caller, who can still give up the file when this returns false. The
// cause from the file stays in `error` behind the "report: " prefix.
bool WriteRenderReport(const RenderReport& report, OutputFile& file, std::string& error)
{
    const std::string json = RenderReportJson(report);
    if (!file.write(json.data(), json.size(), error))
    {
        error = "report: " + error;
        return false;
    }
    return true;
}

} // namespace calvento::host
