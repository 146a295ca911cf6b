/*
 * Drives the host processor through whole analysis and render passes and compares the output with
 * the input or its transformed copy. Instance plays the host: the analysis calls write the samples
 * to an exchange file, the TestCompanion rewrites that file on request, and the render calls bring
 * the result back. A run is judged by its audio, by the status in the `Comm` parameter and by the
 * requests the companion recorded. A failed run must let the input through. The ProfileSandbox has
 * to exist before an Instance renders, since it decides where the exchange file lies.
 */
#include "plugin/render/DemoDelay_HostProcessor.h"

#include "host/driver/HostController.h"
#include "platform/folders/Folders.h"
#include "plugin/exchange/ExchangeLocation.h"
#include "plugin/link/ProcessRequest.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/protocol/StatusCodes.h"
#include "tests/render/ProfileSandbox.h"
#include "tests/render/TestCompanion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace calvento;
using test::TestCompanion;

namespace
{

// Lets unique_ptr give up a counted object through Release instead of delete, which would ignore
// other holders.
struct ReleaseObject
{
    void operator()(CACFUnknown* object) const { object->Release(); }
};

// Repeatable samples between -seed and +seed. The remainder runs from 0 to 2000, so the factor
// runs from 0 to 2 before seed is taken off. With seed 0.8, frame 0 is -0.8 and frame 1, with
// remainder 1916, is about 0.7328.
std::vector<float> Signal(std::size_t frames, float seed)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = seed * static_cast<float>((i * 7919) % 2001) / 1000.0f - seed;
    return samples;
}

// Uses the companion's own function, so the expected samples can be compared for exact equality,
// without a tolerance.
std::vector<float> Transformed(std::vector<float> samples)
{
    for (float& sample : samples)
        sample = TestCompanion::Transform(sample);
    return samples;
}

// One plug-in instance as a host holds it: the parameter model behind a host that applies
// values at once, and a processor talking to the test companion (or to nobody).
class Instance
{
public:
    explicit Instance(const std::string& service, float sampleRate = 48000.0f)
        : host(sampleRate), model(DemoDelay_Parameters::Create()),
          processor(new DemoDelay_HostProcessor({"localhost", service}))
    {
        // The host must know the model before Initialize hands the host to it. The processor comes
        // last, because it is given both; it gets no delegate.
        host.attach(model.get());
        EXPECT_EQ(model->Initialize(&host, &host), AAX_SUCCESS);
        EXPECT_EQ(processor->Initialize(&host, nullptr, model.get()), AAX_SUCCESS);
    }

    double Comm() const
    {
        // -1 lies outside the normalized range, so a call that stores nothing is noticed.
        double value = -1.0;
        EXPECT_EQ(model->GetParameterNormalizedValue("Comm", &value), AAX_SUCCESS);
        return value;
    }
    // Half is added because the stored value may lie just below the code's hundredth: 0.1999999
    // gives 20.49999 and so 20, where a plain cut would give 19.
    int CommCode() const { return static_cast<int>(Comm() * 100.0 + 0.5); }

    // The analysis pass over `input` in blocks of `block` frames. `between` runs after
    // PreAnalyze.
    void Analyse(const std::vector<float>& input, int block,
                 const std::function<void()>& between = {})
    {
        EXPECT_EQ(processor->PreAnalyze(1, block), AAX_SUCCESS);
        if (between)
            between();
        for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(block))
        {
            // The last block is as long as what is left: 10000 frames in blocks of 1024 make nine
            // full blocks and one of 784.
            int32_t frames = static_cast<int32_t>(
                std::min<std::size_t>(static_cast<std::size_t>(block), input.size() - at));
            const float* channels[] = {input.data() + at};
            EXPECT_EQ(processor->AnalyzeAudio(channels, 1, &frames), AAX_SUCCESS);
        }
        EXPECT_EQ(processor->PostAnalyze(), AAX_SUCCESS);
    }

    // The render pass; answers the output. In place: the output buffer is the input's.
    // `afterPreRender` runs between PreRender and the first block.
    std::vector<float> RenderPass(const std::vector<float>& input, int block, bool inPlace = false,
                                  const std::function<void()>& afterPreRender = {})
    {
        int64_t start = -1, end = -1;
        // The bounds are asked for before PreRender, and the output must cover the selection
        // exactly, or the block loop below would not match it.
        EXPECT_EQ(processor->InitOutputBounds(0, static_cast<int64_t>(input.size()), &start, &end),
                  AAX_SUCCESS);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int64_t>(input.size()));
        EXPECT_EQ(processor->PreRender(1, 1, block), AAX_SUCCESS);
        if (afterPreRender)
            afterPreRender();
        // 99 lies far outside the test signals, so a sample that RenderAudio failed to write shows
        // up in the comparison.
        std::vector<float> output(input.size(), 99.0f);
        if (inPlace)
            output = input;
        for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(block))
        {
            int32_t frames = static_cast<int32_t>(
                std::min<std::size_t>(static_cast<std::size_t>(block), input.size() - at));
            // In place, the input and output pointers name the same memory, so anything written to
            // the output is lost from the input.
            const float* ins[] = {inPlace ? output.data() + at : input.data() + at};
            float* outs[] = {output.data() + at};
            EXPECT_EQ(processor->RenderAudio(ins, 1, outs, 1, &frames), AAX_SUCCESS);
        }
        EXPECT_EQ(processor->PostRender(), AAX_SUCCESS);
        return output;
    }

    // The two passes must use the same input, as the render pass falls back to it when the
    // exchange fails.
    std::vector<float> Render(const std::vector<float>& input, int block = 1024)
    {
        Analyse(input, block);
        return RenderPass(input, block);
    }

    // Members are destroyed in reverse order: the processor lets go first, then the model, and the
    // host they were initialized with goes last.
    calvento::host::HostController host;
    std::unique_ptr<AAX_CEffectParameters, ReleaseObject> model;
    std::unique_ptr<DemoDelay_HostProcessor, ReleaseObject> processor;
};

// Relies on a test being under way, which also holds while its fixture is being constructed.
std::string TestName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class RenderProcessorTest : public ::testing::Test
{
protected:
    // The test's name keeps the POSIX home folders apart, so tests run side by side do not clear
    // each other's files.
    RenderProcessorTest() : sandbox("calvento_render_" + TestName()) {}

    test::ProfileSandbox sandbox;
};

std::string ServiceNobodyListensOn()
{
    // The peer serves just to obtain a service name that was really in use. The result is built
    // before the peer is destroyed at the end of the function, so the name outlives it.
    test::TestPeer gone(test::PeerScript{});
    return gone.service();
}

} // namespace

TEST_F(RenderProcessorTest, FullRenderGivesTheFileThePeerWrote)
{
    TestCompanion companion;
    Instance instance(companion.service());
    // Values are hundredths: 0.02 asks for two tools and 0.04 picks preset 4. `Par2` at 1.0
    // switches the second tool on, while the first keeps its defaults, as the request text further
    // down shows.
    instance.model->SetParameterNormalizedValue("NTools", 0.02);
    instance.model->SetParameterNormalizedValue("Par2", 1.0);
    instance.model->SetParameterNormalizedValue("Men2", 0.04);
    const std::vector<float> input = Signal(10000, 0.8f);

#ifndef _WIN32
    ASSERT_FALSE(fs::exists(sandbox.ExchangeFolder())) << "a first render makes the folder";
#endif
    const std::vector<float> output = instance.Render(input);

    EXPECT_EQ(output, Transformed(input));
    // The run's start code doubles as its success code, since nothing later replaces it.
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted) << "no failure";
    EXPECT_TRUE(instance.processor->RenderOk());
    EXPECT_EQ(instance.processor->ToolCount(), 2);

    // The request names this render's file, which lies in the (made) "Calvento DX" folder.
    EXPECT_EQ(instance.processor->InterfacePath(), ExchangeFilePath(sandbox.Profile(), 0));
    EXPECT_TRUE(fs::is_directory(sandbox.ExchangeFolder()));
    const auto requests = companion.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Composes the request anew from the same model, rate and path, so the sent text must match it
    // byte for byte.
    EXPECT_EQ(
        requests[0],
        ComposeProcessRequest(*instance.model, 48000.0f, instance.processor->InterfacePath()).text);
    // The fixed text guards against a mistake shared by both sides of the comparison above. The
    // upper range of 24000 is half the sample rate of 48000.
    EXPECT_NE(requests[0].find("tools:[false,true], presets: [0,4],rangeLow: 0, rangeHigh: 24000"),
              std::string::npos)
        << requests[0];
    // The path has to survive escaping and unescaping, or the companion would look for another
    // file.
    EXPECT_EQ(TestCompanion::InputPath(requests[0]), instance.processor->InterfacePath());
    EXPECT_FALSE(
        fs::exists(sandbox.ExchangeFolder() + kPathSeparator + "Calvento_interface_0.lock"))
        << "the claim ends with the run";
    for (const char* name : {"Calvento_interface_0.wav", "Calvento_interface_0.pending"})
        EXPECT_FALSE(fs::exists(sandbox.ExchangeFolder() + kPathSeparator + name))
            << name << ": the exchange file is removed once read back, the job settled";
}

TEST_F(RenderProcessorTest, WithoutCompanionTheInputPassesThroughAndCommReads20)
{
    // The service is taken from a peer that is already gone, so no companion answers this
    // instance.
    Instance instance(ServiceNobodyListensOn());
    const std::vector<float> input = Signal(5000, 0.6f);
    const std::vector<float> output = instance.Render(input, 512);
    EXPECT_EQ(output, input);
    // Status 20 is stored as 0.20. The tolerance allows for single precision, where the value is
    // not exact.
    EXPECT_NEAR(instance.Comm(), 0.20, 1e-6);
    EXPECT_FALSE(instance.processor->RenderOk());
}

TEST_F(RenderProcessorTest, FailuresFromTheCompanionPassTheInputThrough)
{
    const struct
    {
        TestCompanion::Mode mode;
        int status;
    } cases[] = {
        {TestCompanion::Mode::OneFrameShort, kStatusFrameMismatch},
        {TestCompanion::Mode::CloseWithoutAnswer, kStatusProcessReceive},
    };
    // The short file is sound in itself, with 2999 frames stated and present; it fails because
    // 3000 were analysed. The closing companion leaves the file whole, and still the missing
    // answer makes the run fail.
    const std::vector<float> input = Signal(3000, 0.5f);
    for (const auto& c : cases)
    {
        TestCompanion companion(c.mode);
        Instance instance(companion.service());
        EXPECT_EQ(instance.Render(input), input);
        EXPECT_EQ(instance.CommCode(), c.status);
    }
}

TEST_F(RenderProcessorTest, LeftUntouchedTheFileReadsBackAsTheInput)
{
    TestCompanion companion(TestCompanion::Mode::LeaveAlone);
    Instance instance(companion.service(), 44100.0f);
    // One frame more than 4096, in blocks of 1000, leaves a last block of 97.
    const std::vector<float> input = Signal(4097, 0.9f);
    // The companion touches nothing, so the reader must also accept the layout that the plug-in
    // itself wrote. Success and failure both give the input here, so the status check below tells
    // them apart.
    EXPECT_EQ(instance.Render(input, 1000), input);
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted);
}

TEST_F(RenderProcessorTest, AShortDataChunkPassesTheWholeSelectionThrough)
{
    // The header promises every frame but the last 1536 samples are missing (a companion that
    // answered before it had written everything): refused when the file is opened, so not a
    // single block of it reaches the output.
    for (bool inPlace : {false, true})
    {
        TestCompanion companion(TestCompanion::Mode::TruncatedSamples);
        Instance instance(companion.service());
        // 5120 frames are promised and 3584 present, so three full blocks could be read before the
        // lack showed. They would come out transformed, and the comparison with the input would
        // fail.
        const std::vector<float> input = Signal(5 * 1024, 0.7f);
        instance.Analyse(input, 1024);
        const std::vector<float> output = instance.RenderPass(input, 1024, inPlace);

        EXPECT_EQ(output, input) << (inPlace ? "in place" : "separate buffers");
        EXPECT_EQ(instance.CommCode(), kStatusFrameMismatch);
        EXPECT_FALSE(instance.processor->RenderOk());
    }
}

TEST_F(RenderProcessorTest, AFileCutDuringTheRenderPassFillsTheFailingBlockOnFromTheInput)
{
    // Cut by someone else after it was opened whole: the blocks read before the cut stay
    // processed, the one that fails and every later one are the input.
    constexpr std::size_t kKeptFrames = 100000; // more than one read-ahead of the file
    // Both layouts matter: in place, samples read into the output before the failure would already
    // have overwritten the input that the block must fall back to.
    for (bool inPlace : {false, true})
    {
        TestCompanion companion;
        Instance instance(companion.service());
        const std::vector<float> input = Signal(200000, 0.7f);
        instance.Analyse(input, 1024);
        const std::vector<float> output = instance.RenderPass(
            input, 1024, inPlace,
            [&]
            {
                const std::string path = instance.processor->InterfacePath();
                // Takes 100000 frames of 4 bytes off the end. The companion writes the samples
                // last, so this removes nothing but samples, and the length of its header does not
                // matter.
                fs::resize_file(path, fs::file_size(path) - (input.size() - kKeptFrames) * 4);
            });

        // 100000 / 1024 is 97, and 97 full blocks take 99328 frames. Block 97 finds 672 of its
        // 1024 frames, so it fails and is expected to be the input from its first sample on.
        const std::size_t failingBlock = kKeptFrames / 1024;
        std::vector<float> expected = Transformed(input);
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(failingBlock * 1024), input.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(failingBlock * 1024));
        // Compared inside EXPECT_TRUE, so a mismatch does not print the vectors' values.
        EXPECT_TRUE(output == expected) << (inPlace ? "in place" : "separate buffers");
        EXPECT_EQ(instance.CommCode(), kStatusReadSamples);
    }
}

// A symbolic link at `link` to the file `to`; false where the system makes none.
bool PlantLink(const fs::path& to, const fs::path& link)
{
    std::error_code error;
    fs::create_symlink(to, link, error);
    return !error;
}

// Gives an empty string for a file that cannot be opened, which differs from the text the test
// expects.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(RenderProcessorTest, ALinkPlantedAtTheExchangePathIsNotFollowed)
{
    const fs::path folder = sandbox.ExchangeFolder();
    // The link is planted before any render, so the folder that a render would make has to be made
    // here.
    fs::create_directories(folder);
    const fs::path target = fs::path(sandbox.Profile()) / "calvento_render_precious.txt";
    std::ofstream(target, std::ios::binary) << "keep me";
    const fs::path link = ExchangeFilePath(sandbox.Profile(), 0);
    if (!PlantLink(target, link))
        GTEST_SKIP() << "no symbolic links here";

    TestCompanion companion;
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    const std::vector<float> output = instance.Render(input);
    // The target is read before the clean-up below removes it. On Windows the sandbox clears just
    // exchange files, and this target lies in the real profile folder.
    const std::string targetAfter = Contents(target);
    fs::remove(link);
    fs::remove(target);

    EXPECT_EQ(output, input);
    EXPECT_EQ(instance.CommCode(), kStatusCreateFile);
    EXPECT_EQ(targetAfter, "keep me");
    // Without a file of its own the run must stop early; a request would make the companion open
    // the path and follow the link.
    EXPECT_TRUE(companion.requests().empty());
}

TEST_F(RenderProcessorTest, ALinkSwappedInForTheProcessedFileIsNotRead)
{
    TestCompanion companion(TestCompanion::Mode::LeaveAlone);
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    // The analysis has to finish first, so that a complete file lies at the path when it is
    // swapped.
    instance.Analyse(input, 1024);

    // The file as written, valid in every respect, now reached through a link.
    const fs::path path = instance.processor->InterfacePath();
    const fs::path target = fs::path(sandbox.Profile()) / "calvento_render_elsewhere.wav";
    // An exact copy, so the link itself is the one thing left to refuse.
    fs::copy_file(path, target, fs::copy_options::overwrite_existing);
    fs::remove(path);
    if (!PlantLink(target, path))
    {
        fs::remove(target);
        GTEST_SKIP() << "no symbolic links here";
    }
    const std::vector<float> output = instance.RenderPass(input, 1024);
    fs::remove(path);
    fs::remove(target);

    EXPECT_EQ(output, input);
    // Output equal to the input would also follow from reading the untouched copy, so this status
    // is what proves the refusal.
    EXPECT_EQ(instance.CommCode(), kStatusReadRiffId);
}

TEST_F(RenderProcessorTest, ZeroFrameSelection)
{
    TestCompanion companion;
    Instance instance(companion.service());
    // With no samples the block loops do not run, yet the calls around them still make a full
    // exchange, as the single request shows.
    EXPECT_TRUE(instance.Render({}).empty());
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted);
    EXPECT_EQ(companion.requests().size(), 1u);
}

TEST_F(RenderProcessorTest, ASecondRenderAfterAFailedOneRunsInFullAndClearsTheStatus)
{
    TestCompanion companion(TestCompanion::Mode::OneFrameShort);
    Instance instance(companion.service());
    const std::vector<float> input = Signal(2048, 0.4f);
    // The same processor and companion serve both renders, so anything left over from the failed
    // run would reach the second.
    EXPECT_EQ(instance.Render(input), input);
    EXPECT_EQ(instance.CommCode(), kStatusFrameMismatch);
    EXPECT_FALSE(instance.processor->RenderOk());

    // Changes what Rewrite does from the next request on; the companion keeps answering, as its
    // first mode was not CloseWithoutAnswer.
    companion.setMode(TestCompanion::Mode::Process);
    EXPECT_EQ(instance.Render(input), Transformed(input));
    EXPECT_TRUE(instance.processor->RenderOk());
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted) << "a new run clears the old failure";
    // The failure must not make the processor skip the exchange the next time, so each render has
    // sent a request.
    EXPECT_EQ(companion.requests().size(), 2u);
}

TEST_F(RenderProcessorTest, TwoProcessorsRenderingAtOnceEachGetTheirOwnResult)
{
    TestCompanion companion;
    Instance first(companion.service());
    Instance second(companion.service());
    // The signals differ in length and content, so a result that went to the wrong processor
    // cannot match.
    const std::vector<float> firstInput = Signal(6000, 0.3f);
    const std::vector<float> secondInput = Signal(7000, -0.9f);

    // Both runs have started (and claimed their files) before either analyses a block.
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    // A meeting point for two threads: the first to arrive waits, the second raises the count to 2
    // and wakes it. The condition is tested under the lock, so neither a stray wake-up nor an
    // early notification lets a thread go on alone.
    auto bothStarted = [&]
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return started == 2; });
    };

    std::vector<float> firstOutput, secondOutput;
    std::thread a(
        [&]
        {
            // Runs after PreAnalyze, so one run cannot finish and free its file name before the
            // other has chosen its own.
            first.Analyse(firstInput, 1024, bothStarted);
            firstOutput = first.RenderPass(firstInput, 1024);
        });
    std::thread b(
        [&]
        {
            second.Analyse(secondInput, 1024, bothStarted);
            secondOutput = second.RenderPass(secondInput, 1024);
        });
    a.join();
    b.join();

    EXPECT_EQ(firstOutput, Transformed(firstInput));
    EXPECT_EQ(secondOutput, Transformed(secondInput));
    EXPECT_EQ(first.CommCode(), kStatusRunStarted);
    EXPECT_EQ(second.CommCode(), kStatusRunStarted);
    const std::vector<std::string> paths = {first.processor->InterfacePath(),
                                            second.processor->InterfacePath()};
    EXPECT_NE(paths[0], paths[1]);
    // Which thread claims first is left to chance, so the test asks that names 0 and 1 are used
    // once each, not who has which.
    for (const std::string& path :
         {ExchangeFilePath(sandbox.Profile(), 0), ExchangeFilePath(sandbox.Profile(), 1)})
        EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1) << path;
}

TEST_F(RenderProcessorTest, MissingBuffersAndChannelsNeverCrashAndKeepTheFileTrue)
{
    TestCompanion companion(TestCompanion::Mode::LeaveAlone);
    Instance instance(companion.service());
    auto& processor = *instance.processor;
    const std::vector<float> block = Signal(256, 0.5f);

    ASSERT_EQ(processor.PreAnalyze(1, 256), AAX_SUCCESS);
    int32_t frames = 256;
    const float* present[] = {block.data()};
    const float* absent[] = {nullptr};
    // A real block first, then three without samples: no channel array, a null channel and a
    // channel count of zero. These three must still take up 256 frames each, while the call
    // without a frame count adds none.
    EXPECT_EQ(processor.AnalyzeAudio(present, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(processor.AnalyzeAudio(nullptr, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(processor.AnalyzeAudio(absent, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(processor.AnalyzeAudio(present, 0, &frames), AAX_SUCCESS);
    EXPECT_EQ(processor.AnalyzeAudio(present, 1, nullptr), AAX_SUCCESS) << "counts nothing";
    ASSERT_EQ(processor.PostAnalyze(), AAX_SUCCESS);
    // A 44-byte header and four blocks of 256 floats make 4140 bytes.
    EXPECT_EQ(fs::file_size(processor.InterfacePath()), 44u + 4 * 256 * 4)
        << "blocks without a buffer are silence, so the header's count holds";

    ASSERT_EQ(processor.PreRender(1, 1, 256), AAX_SUCCESS);
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted);
    std::vector<float> out(256, 99.0f);
    float* outs[] = {out.data()};
    // The companion left the file alone, so the first block read back equals the first one
    // analysed.
    EXPECT_EQ(processor.RenderAudio(present, 1, outs, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(out, block);
    EXPECT_EQ(processor.RenderAudio(present, 1, nullptr, 1, &frames), AAX_SUCCESS)
        << "no output: the block is skipped";
    EXPECT_EQ(processor.RenderAudio(nullptr, 0, nullptr, 0, &frames), AAX_SUCCESS);
    // `out` still holds the first block, so the zeros expected next must have been written by this
    // call.
    EXPECT_EQ(processor.RenderAudio(absent, 1, outs, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(out, std::vector<float>(256, 0.0f)) << "the silent block comes back";
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted);
    ASSERT_EQ(processor.PostRender(), AAX_SUCCESS);
}

TEST_F(RenderProcessorTest, UnusableRenderCallsGiveMinus9989AndTouchNothing)
{
    Instance instance(ServiceNobodyListensOn());
    auto& processor = *instance.processor;
    // The outputs start at 7, so the checks after the two refused calls can tell that neither of
    // them wrote a sample.
    std::vector<float> in(64, 0.5f), left(64, 7.0f), right(64, 7.0f);
    const float* ins[] = {in.data()};
    float* outs[] = {left.data(), right.data()};
    int32_t frames = 64;
    // The processor renders one channel, so a second output is refused as a whole instead of
    // filling just the first. A missing frame count gets the same error.
    EXPECT_EQ(processor.RenderAudio(ins, 1, outs, 2, &frames), AAX_ERROR_RENDER_CHANNELS);
    EXPECT_EQ(processor.RenderAudio(ins, 1, outs, 1, nullptr), AAX_ERROR_RENDER_CHANNELS);
    EXPECT_EQ(left, std::vector<float>(64, 7.0f));
    EXPECT_EQ(right, std::vector<float>(64, 7.0f));

    // Before any run the processor copies its input, or gives silence without one.
    EXPECT_EQ(processor.RenderAudio(ins, 1, outs, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(left, in);
    const float* none[] = {nullptr};
    // `left` holds the copied input by now, so silence has to be written, not just assumed.
    EXPECT_EQ(processor.RenderAudio(none, 1, outs, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
}

TEST_F(RenderProcessorTest, SampleRateFailureIsAnsweredAndTheRunGoesOn)
{
    TestCompanion companion;
    Instance instance(companion.service());
    // An arbitrary code, so that PreAnalyze can be seen to hand on the host's own error unchanged.
    instance.host.setSampleRateResult(-12345);
    EXPECT_EQ(instance.processor->PreAnalyze(1, 1024), -12345);
    // A host may go on calling after the failure. The remaining steps of both passes must return,
    // whatever they answer.
    instance.processor->PostAnalyze();
    instance.processor->PreRender(1, 1, 1024);
    instance.processor->PostRender();

    // Never initialized: no controller, no parameters.
    std::unique_ptr<DemoDelay_HostProcessor, ReleaseObject> unbound(
        new DemoDelay_HostProcessor({"localhost", companion.service()}));
    // PreAnalyze needs the controller and reports that it is missing; the steps after it have
    // nothing to do and succeed.
    EXPECT_EQ(unbound->PreAnalyze(1, 1024), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(unbound->PostAnalyze(), AAX_SUCCESS);
    EXPECT_EQ(unbound->PreRender(1, 1, 1024), AAX_SUCCESS);
    EXPECT_EQ(unbound->PostRender(), AAX_SUCCESS);
}

#ifndef _WIN32
TEST(RenderProcessorPosix, AnUnusableProfileFolderFailsWith24AndSkipsTheRequest)
{
    test::ProfileSandbox sandbox("calvento_render_unusable");
    fs::remove_all(sandbox.Profile()); // the profile folder itself is gone
    // A working companion is at hand, so an empty request list shows that the processor itself
    // held back.
    TestCompanion companion;
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    EXPECT_EQ(instance.Render(input), input);
    // The first failure must stay on show, since it names the cause; the later steps fail just
    // because there is no file.
    EXPECT_EQ(instance.CommCode(), kStatusCreateFile) << "not hidden by a later 25";
    EXPECT_TRUE(companion.requests().empty());
}

TEST(RenderProcessorPosix, ACompanionFolderThatIsALinkIsRefusedWith24)
{
    test::ProfileSandbox sandbox("calvento_render_folder_link");
    const fs::path elsewhere = fs::path(sandbox.Profile()) / "elsewhere";
    fs::create_directories(elsewhere);
    // The link leads to an existing, writable folder, so files could be made through it and being
    // a link is the one reason to refuse it.
    fs::create_directory_symlink(elsewhere, sandbox.ExchangeFolder());

    TestCompanion companion;
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    EXPECT_EQ(instance.Render(input), input);
    EXPECT_EQ(instance.CommCode(), kStatusCreateFile);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "not even a lock file is made through the link";
    EXPECT_TRUE(companion.requests().empty());
}

// The folder is checked once and held: swapped for a link after the analysis started, it
// redirects neither the exchange file nor the lock file, and nothing is made or removed in
// the link's target. The render is processed in the folder it began in.
TEST(RenderProcessorPosix, AFolderSwappedForALinkMidRenderRedirectsNothing)
{
    test::ProfileSandbox sandbox("calvento_render_folder_swap");
    const fs::path folder = sandbox.ExchangeFolder();
    const fs::path moved = fs::path(sandbox.Profile()) / "moved";
    const fs::path elsewhere = fs::path(sandbox.Profile()) / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    // Has the name that the render's own lock file would get, so a clean-up that went by path
    // would delete it and be noticed.
    std::ofstream(elsewhere / "Calvento_interface_0.lock") << "someone else's";

    TestCompanion companion;
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    // The calls are made one by one instead of through Analyse, so the swap falls between
    // PreAnalyze, which opens the folder, and the first block.
    ASSERT_EQ(instance.processor->PreAnalyze(1, 512), AAX_SUCCESS);
    fs::rename(folder, moved);
    fs::create_directory_symlink(elsewhere, folder);
    // The whole input goes through in a single call.
    int32_t frames = static_cast<int32_t>(input.size());
    const float* channels[1] = {input.data()};
    EXPECT_EQ(instance.processor->AnalyzeAudio(channels, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(instance.processor->PostAnalyze(), AAX_SUCCESS);
    std::vector<float> output(input.size());
    int64_t start = 0, end = 0;
    instance.processor->InitOutputBounds(0, static_cast<int64_t>(input.size()), &start, &end);
    EXPECT_EQ(instance.processor->PreRender(1, 1, 512), AAX_SUCCESS);
    float* outs[1] = {output.data()};
    EXPECT_EQ(instance.processor->RenderAudio(channels, 1, outs, 1, &frames), AAX_SUCCESS);
    EXPECT_EQ(instance.processor->PostRender(), AAX_SUCCESS);

    // The companion was sent the path through the link and refused it; the plug-in passed
    // the audio through, and touched only the folder it had opened.
    EXPECT_EQ(output, input);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        left.push_back(entry.path().filename().string());
    // Names the whole content: the planted file must still be there, and nothing may have joined
    // it.
    EXPECT_EQ(left, std::vector<std::string>{"Calvento_interface_0.lock"});
    EXPECT_TRUE(fs::is_empty(moved)) << "the exchange and lock files went with the claim";
}

TEST(RenderProcessorPosix, APathWithBackslashesAndQuotesIsOpenedPlainAndSentEscaped)
{
    // The folder's real name holds one backslash and two quotes, the characters that need an
    // escape in the request.
    test::ProfileSandbox sandbox("calvento_render_back\\slash \"quoted\"");
    TestCompanion companion;
    Instance instance(companion.service());
    const std::vector<float> input = Signal(3000, 0.5f);
    // Transformed output is possible just when the companion undid the escapes and found the file,
    // so this covers the way there and back.
    EXPECT_EQ(instance.Render(input), Transformed(input));
    EXPECT_EQ(instance.CommCode(), kStatusRunStarted);
    ASSERT_EQ(companion.requests().size(), 1u);
    // In the request the backslash is doubled and each quote has a backslash before it.
    EXPECT_NE(
        companion.requests()[0].find("calvento_render_back\\\\slash \\\"quoted\\\"/Calvento DX/"),
        std::string::npos)
        << companion.requests()[0];
    // The path used for opening the file must stay unescaped, since a doubled backslash would name
    // another folder.
    EXPECT_EQ(instance.processor->InterfacePath().find("\\\\"), std::string::npos);
}
#endif
