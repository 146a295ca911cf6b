#pragma once

// The render command's run over one input, shared by the files of the render room:
// OfflineRender.cpp (the run), RenderPasses.cpp (the analysis and render passes over every
// channel) and RenderEditor.cpp (the instances and the settings they take).

#include "host/audio/AudioFile.h"
#include "host/driver/PluginInstance.h"
#include "host/editor/ChoiceNames.h"
#include "host/editor/EditorSession.h"
#include "host/render/ChannelSinks.h"
#include "host/render/ChannelSource.h"
#include "host/render/LevelMeter.h"
#include "host/render/OfflineRender.h"
#include "host/terminal/Interruption.h"
#include "host/terminal/Progress.h"
#include "platform/aax/AAX_CHostProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace calvento::host
{

class RenderRun
{
public:
    // `settings`, when given, is the instance whose editor chose the settings of a run over
    // several files: every instance takes its values, and the outputs beside the audio
    // (saved state, report, picture) are left to that run.
    RenderRun(const RenderOptions& options, PluginSession& session, bool showProgress,
              RenderReport& report, std::string input, std::string output,
              PluginInstance* settings = nullptr, std::string overall = std::string())
        : mOptions(options), mSession(session), mShowProgress(showProgress), mReport(report),
          mInput(std::move(input)), mOutput(std::move(output)), mSettings(settings),
          mOverall(std::move(overall))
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
            message = std::string("interrupted by ") + InterruptName() + ": the render stopped; " +
                      kWhatStays;
            return InterruptExitStatus();
        }
        message = text;
        return status;
    }
    int openEditor(int channels, float sampleRate, std::string& message);
    int takeSettings(int channels, float sampleRate,
                     std::vector<std::unique_ptr<PluginInstance>>& instances, std::string& message);
    int keepBandWithinRate(std::vector<std::unique_ptr<PluginInstance>>& instances,
                           std::string& message);
    bool renderChannel(PluginInstance& instance, int channel, ChannelSource& source,
                       ChannelSink& sink, ChannelReport& result, std::string& error);
    // What the offline passes over one channel tell the run: levels, progress, the wait on
    // the plug-in's answer, and when to stop (RenderPasses.cpp).
    class ChannelPass;
    int renderChannels(std::vector<std::unique_ptr<PluginInstance>>& instances, ChannelSinks& sinks,
                       int jobs, std::string& message);
    // A render stops between blocks on an interruption, or when another channel failed.
    bool stopRequested() const { return InterruptRequested() || mStop.load(); }
    bool readChannelResult(PluginInstance& instance, ChannelReport& result, std::string& error);
    void noteLevels(bool written);

    const RenderOptions& mOptions;
    PluginSession& mSession;
    bool mShowProgress;
    RenderReport& mReport;
    const std::string mInput;
    const std::string mOutput;
    PluginInstance* mSettings;
    const std::string mOverall;
    std::unique_ptr<AudioReader> mReader;
    std::unique_ptr<ChannelSource> mSource;
    std::unique_ptr<Progress> mProgress;
    // A render of one file: its instances, with the editor open on the first.
    std::unique_ptr<EditorSession> mEditor;
    std::string mWarning;
    std::atomic<bool> mStop{false};
    bool mSideBySide = false; // channels render at the same time: one label for them all
    // The output holds integer samples: values beyond -1 to 1 are clipped when written.
    bool mClips = false;
    // The levels are gathered: the summary shows them on a terminal, or a report holds them.
    bool mMeter = true;
    // A mono output's samples go straight to its writer, which counts what it clips as it
    // encodes them: the passes need not count them again.
    bool mWriterCountsClips = false;
    // Samples clipped, per channel; each channel writes its own slot.
    std::vector<int64_t> mClipped;

public:
    // Peak and sum of squares of the samples handed in (analysis) and out (render).
    struct Levels
    {
        double peak = 0.0;
        double squares = 0.0;
        int64_t samples = 0;
        void add(const float* data, int64_t count)
        {
            AccumulateLevels(data, count, peak, squares);
            samples += count;
        }
        // The samples as an integer file holds them: beyond -1 to 1 clipped. Answers how
        // many were clipped.
        int64_t addClipped(const float* data, int64_t count)
        {
            // Most blocks clip nothing: the meter's fast path, the sample loop only for a
            // block that reaches beyond full scale.
            double blockPeak = 0.0;
            double blockSquares = 0.0;
            AccumulateLevels(data, count, blockPeak, blockSquares);
            if (!(blockPeak > 1.0))
            {
                peak = std::max(peak, blockPeak);
                squares += blockSquares;
                samples += count;
                return 0;
            }
            int64_t clipped = 0;
            for (int64_t i = 0; i < count; ++i)
            {
                double value = std::fabs(static_cast<double>(data[i]));
                if (value > 1.0)
                {
                    value = 1.0;
                    ++clipped;
                }
                peak = std::max(peak, value);
                squares += value * value;
            }
            samples += count;
            return clipped;
        }
    };
    // Both merged from the channels, side by side or not, under mLevelsMutex.
    void mergeLevels(Levels& into, const Levels& channel)
    {
        std::lock_guard<std::mutex> lock(mLevelsMutex);
        into.peak = std::max(into.peak, channel.peak);
        into.squares += channel.squares;
        into.samples += channel.samples;
    }
    Levels mIn;
    Levels mOut;
    // The same per channel; each channel writes its own slot.
    std::vector<Levels> mChannelIn;
    std::vector<Levels> mChannelOut;
    std::mutex mLevelsMutex;
};

} // namespace calvento::host
