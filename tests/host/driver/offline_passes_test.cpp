// The offline pass runner over a processor that logs every call: the order a workstation
// drives, a refusal ending the run with the call named, and a run stopped between blocks.

#include "host/driver/MemoryBlocks.h"
#include "host/driver/OfflinePasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

using Log = std::vector<std::string>;

// Logs each call with its sizes; renders by doubling. `refuse` names the one call that
// answers AAX_ERROR_RENDER_CHANNELS; `shortBounds` answers one frame too few.
class LoggingProcessor final : public AAX_CHostProcessor
{
public:
    explicit LoggingProcessor(Log& log) : mLog(log) {}

    AAX_Result PreAnalyze(int32_t count, int32_t window) override
    {
        return answer("PreAnalyze " + std::to_string(count) + " " + std::to_string(window));
    }
    // Leaves the window as it was passed, so the runner sees the whole block as taken.
    AAX_Result AnalyzeAudio(const float* const[], int32_t, int32_t* window) override
    {
        return answer("AnalyzeAudio " + std::to_string(*window));
    }
    AAX_Result PostAnalyze() override { return answer("PostAnalyze"); }
    // Sets both bounds before answering. With shortBounds the call still succeeds, so it is the
    // runner that must notice that 0 to 6 does not fit 7 frames.
    AAX_Result InitOutputBounds(int64_t start, int64_t end, int64_t* outStart,
                                int64_t* outEnd) override
    {
        *outStart = start;
        *outEnd = shortBounds ? end - 1 : end;
        return answer("InitOutputBounds " + std::to_string(start) + " " + std::to_string(end));
    }
    AAX_Result PreRender(int32_t ins, int32_t outs, int32_t window) override
    {
        return answer("PreRender " + std::to_string(ins) + " " + std::to_string(outs) + " " +
                      std::to_string(window));
    }
    AAX_Result RenderAudio(const float* const ins[], int32_t, float* const outs[], int32_t,
                           int32_t* window) override
    {
        // Reads and writes channel 0 only, which is enough for the one-channel passes here. The
        // samples are written even when the call is then refused.
        for (int32_t i = 0; i < *window; ++i)
            outs[0][i] = 2.0f * ins[0][i];
        return answer("RenderAudio " + std::to_string(*window));
    }
    AAX_Result PostRender() override { return answer("PostRender"); }

    std::string refuse;
    bool shortBounds = false;

private:
    // Logs first and decides afterwards, so a refused call is still the last plug-in call in the
    // log.
    AAX_Result answer(const std::string& call)
    {
        mLog.push_back(call);
        // Compares only the name before the first space: "PreRender 1 1 3" is matched as
        // "PreRender". A call without sizes has no space, find gives npos and the whole text is
        // compared. An empty refuse equals no call, so nothing is refused.
        return call.compare(0, call.find(' '), refuse) == 0 ? AAX_ERROR_RENDER_CHANNELS
                                                            : AAX_SUCCESS;
    }
    Log& mLog;
};

// Logs what the runner tells it; asks to stop once `stopAfter` blocks are done.
class LoggingObserver final : public PassObserver
{
public:
    explicit LoggingObserver(Log& log) : mLog(log) {}

    // A negative stopAfter lets the run go to its end.
    bool stopRequested() override { return stopAfter >= 0 && mBlocks >= stopAfter; }
    void analysed(const float*, int64_t frames) override
    {
        mLog.push_back("analysed " + std::to_string(frames));
    }
    void rendered(const float* output, int64_t frames) override
    {
        // The first sample of the block shows which part of the input was rendered, as well as
        // that it was doubled.
        mLog.push_back("rendered " + std::to_string(frames) + " at " + std::to_string(output[0]));
    }
    // Counts analysis and render blocks together and logs nothing, so the expected logs have no
    // entry for it.
    void blockDone(int64_t) override { ++mBlocks; }
    void waitBegins(int64_t frames) override
    {
        mLog.push_back("waitBegins " + std::to_string(frames));
    }
    void waitEnds() override { mLog.push_back("waitEnds"); }

    int stopAfter = -1;

private:
    Log& mLog;
    int mBlocks = 0;
};

// 7 frames (1 to 7) in blocks of 3, then 2: blocks of 3, 2 and 2, window 3.
struct Fixture
{
    // Members are built in this order: the log must come before the processor and observer that
    // refer to it, and the vectors before the source and sink that take their data pointers.
    // Resizing a vector later would leave those pointers dangling.
    Log log;
    LoggingProcessor processor{log};
    LoggingObserver observer{log};
    std::vector<float> input{1, 2, 3, 4, 5, 6, 7};
    // Parentheses matter: braces would give two elements, 7 and -1, instead of seven of -1. No
    // doubled input is negative, so a -1 left over marks a frame that was never written.
    std::vector<float> output = std::vector<float>(7, -1.0f);
    // The last size repeats until the frames run out: 3 + 2 + 2 = 7.
    MemoryBlocks source{input.data(), 7, {3, 2}};
    MemorySink sink{output.data()};
    OfflinePasses passes{processor, 3, &observer};
    std::string error;
};

TEST(OfflinePasses, DrivesTheCallsInTheWorkstationsOrder)
{
    Fixture f;
    ASSERT_EQ(f.passes.run(f.source, f.sink, f.error), OfflinePasses::End::Done) << f.error;
    // Analysis covers all the blocks before any render call, and the wait encloses PreRender
    // alone. The render blocks start at frames 1, 4 and 6, hence first samples of 2, 8 and 12.
    const Log expected = {
        "PreAnalyze 1 3",       "AnalyzeAudio 3",
        "analysed 3",           "AnalyzeAudio 2",
        "analysed 2",           "AnalyzeAudio 2",
        "analysed 2",           "PostAnalyze",
        "InitOutputBounds 0 7", "waitBegins 7",
        "PreRender 1 1 3",      "waitEnds",
        "RenderAudio 3",        "rendered 3 at 2.000000",
        "RenderAudio 2",        "rendered 2 at 8.000000",
        "RenderAudio 2",        "rendered 2 at 12.000000",
        "PostRender",
    };
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(f.passes.frames(), 7);
    EXPECT_EQ(f.output, (std::vector<float>{2, 4, 6, 8, 10, 12, 14}));
}

TEST(OfflinePasses, ARefusalEndsTheRunNamingTheCall)
{
    const std::string code = std::to_string(AAX_ERROR_RENDER_CHANNELS);
    // lastCall is the final log entry, which shows that nothing follows a failure. For PreRender
    // it is "waitEnds", since the wait that was begun must be ended on failure too. A failed
    // RenderAudio is not followed by PostRender, unlike a stopped render.
    const struct
    {
        const char* refuse;
        bool shortBounds;
        std::string error;
        const char* lastCall;
    } cases[] = {
        {"PreAnalyze", false, "the plug-in's PreAnalyze failed with " + code, "PreAnalyze 1 3"},
        {"AnalyzeAudio", false, "the plug-in's AnalyzeAudio failed with " + code, "AnalyzeAudio 3"},
        {"PostAnalyze", false, "the plug-in's PostAnalyze failed with " + code, "PostAnalyze"},
        {"InitOutputBounds", false, "the plug-in's InitOutputBounds failed with " + code,
         "InitOutputBounds 0 7"},
        {"", true,
         "the plug-in asked for output bounds 0 to 6 for a selection of 7 frames; this host "
         "renders only clips of the selection's length",
         "InitOutputBounds 0 7"},
        {"PreRender", false, "the plug-in's PreRender failed with " + code, "waitEnds"},
        {"RenderAudio", false, "the plug-in's RenderAudio failed with " + code, "RenderAudio 3"},
        {"PostRender", false, "the plug-in's PostRender failed with " + code, "PostRender"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // A new fixture for each case, so that the log and the block count start empty.
        Fixture f;
        f.processor.refuse = c.refuse;
        f.processor.shortBounds = c.shortBounds;
        EXPECT_EQ(f.passes.run(f.source, f.sink, f.error), OfflinePasses::End::Failed);
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.log.back(), c.lastCall);
    }
}

TEST(OfflinePasses, AStoppedRunEndsBetweenBlocks)
{
    // Stopped in the analysis: the plug-in hears of nothing more.
    Fixture analysis;
    // Two of the three analysis blocks finish, so PostAnalyze must not appear in the log.
    analysis.observer.stopAfter = 2;
    EXPECT_EQ(analysis.passes.run(analysis.source, analysis.sink, analysis.error),
              OfflinePasses::End::Stopped);
    EXPECT_EQ(analysis.error, "stopped");
    EXPECT_EQ(analysis.log.back(), "analysed 2");

    // Stopped in the render after its first block: PostRender ends the plug-in's run, and the
    // sink holds that block only.
    Fixture render;
    // The count runs on from the analysis: three blocks there plus one in the render make 4.
    render.observer.stopAfter = 4;
    EXPECT_EQ(render.passes.run(render.source, render.sink, render.error),
              OfflinePasses::End::Stopped);
    EXPECT_EQ(render.error, "stopped");
    const Log tail(render.log.end() - 3, render.log.end());
    EXPECT_EQ(tail, (Log{"RenderAudio 3", "rendered 3 at 2.000000", "PostRender"}));
    // The four frames after the first block keep their initial -1.
    EXPECT_EQ(render.output, (std::vector<float>{2, 4, 6, -1, -1, -1, -1}));
}

} // namespace
} // namespace calvento::host
