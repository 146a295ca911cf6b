#pragma once

// What a render did, channel by channel, and its JSON report (the render's --report file).

#include "host/editor/ChoiceNames.h"
#include "platform/vstgui/GuiTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace calvento::host
{

class JsonWriter;
class OutputFile;

struct ChannelReport
{
    int channel = 0;
    int64_t frames = 0;
    int statusCode = 0;         // the final "Comm" value as a status code
    int64_t clippedSamples = 0; // samples beyond -1 to 1 clipped by an integer output
    // How long the render waited on the companion's answer, and the plug-in's own deadline
    // for that wait, in milliseconds; -1 when the channel never waited.
    int64_t answerWaitMs = -1;
    int64_t answerDeadlineMs = -1;
    // Peak and RMS amplitude of the channel's input and of its samples as written; -1 unknown.
    double inputPeak = -1.0;
    double inputRms = -1.0;
    double outputPeak = -1.0;
    double outputRms = -1.0;
    std::vector<std::pair<std::string, double>> values; // every parameter, in index order
};

struct RenderReport
{
    std::string input;
    std::string output;
    std::string format;
    int sampleRate = 0;
    int channelCount = 0;
    int64_t frames = 0;
    int64_t inputDeclaredFrames = -1; // the input header's length when the file ends before it
    int blockFrames = 0;
    int32_t liveObjectsBefore = 0;    // before any instance was made
    int32_t liveObjectsRendering = 0; // while every instance lived
    int32_t liveObjectsAfter = 0;     // after every instance was released
    std::vector<ChannelReport> channels;
    // The editor's status line after the render, as the user sees it.
    bool hasStatusLine = false;
    std::string statusText;
    VSTGUI::CColor statusColour;
    // The tools, presets and band the render asked for, by name.
    bool hasChoices = false;
    ChoicesRan choices;
    // Why the render was refused before it began; empty for a render that ran.
    std::string error;
    // The audio was written to `output` (false after a refusal, a failure, or audio passed
    // through that the render would not write).
    bool outputWritten = false;
    // Why no audio was written after a render that ran; empty otherwise.
    std::string notWritten;
    // Peak and RMS levels in dBFS-ready amplitude of the input and of the samples written
    // (after clipping), over every channel; negative when not measured.
    double inputPeak = -1.0;
    double inputRms = -1.0;
    double outputPeak = -1.0;
    double outputRms = -1.0;
};

// The JSON report of a render.
std::string RenderReportJson(const RenderReport& report);
// The same object written as the next value of `json`.
void WriteRenderReportJson(JsonWriter& json, const RenderReport& report);
// "statusLine": the editor's status line text and colour, as a key and value of an object.
void WriteStatusLineJson(JsonWriter& json, const std::string& text, const VSTGUI::CColor& colour);

// Writes the JSON report to `path` through a temporary file beside it. False with a message
// naming the report on failure; no file is then left behind.
bool SaveRenderReport(const RenderReport& report, const std::string& path, std::string& error);

// Writes the JSON report as the temporary file of `file`, which the caller moves into place.
// False with a message naming the report on failure.
bool WriteRenderReport(const RenderReport& report, OutputFile& file, std::string& error);

} // namespace calvento::host
