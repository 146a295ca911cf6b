// Long exchange files: streamed in memory that does not grow with their length, up to the
// longest file the header can describe. The files are sparse (only the header and the
// samples the test sets are written) and removed at the end.

#include "companion/CompanionDsp.h"
#include "companion/CompanionExchange.h"
#include "companion/CompanionWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The peak resident memory of this process in kB since the last ResetPeak; -1 where that
// cannot be read (outside Linux).
long PeakKb()
{
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
#endif
    return -1;
}

void ResetPeak()
{
#ifdef __linux__
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
}

class LongExchangeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mRoot = fs::temp_directory_path() /
                ("calvento-companion-long-" + std::to_string(random()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mProfile = mRoot / "profile";
        fs::create_directories(mProfile / "Calvento DX");
        mFile = mProfile / "Calvento DX" / "Calvento_interface_0.wav";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // A plain exchange file of `frames` silent frames, sparse, with `head` at its start and
    // `tail` at its end.
    void writeSparse(std::uint64_t frames, const std::vector<float>& head,
                     const std::vector<float>& tail)
    {
        const auto header = FloatWavHeader(48000, 1, static_cast<std::uint32_t>(frames));
        {
            std::ofstream out(mFile, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(header.data()), header.size());
            out.write(reinterpret_cast<const char*>(head.data()),
                      static_cast<std::streamsize>(head.size() * 4));
        }
        fs::resize_file(mFile, 44 + frames * 4);
        if (!tail.empty())
        {
            std::fstream out(mFile, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(44 + (frames - tail.size()) * 4));
            out.write(reinterpret_cast<const char*>(tail.data()),
                      static_cast<std::streamsize>(tail.size() * 4));
        }
    }

    std::vector<float> samplesAt(std::uint64_t first, std::size_t count)
    {
        std::vector<float> samples(count);
        std::ifstream in(mFile, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(44 + first * 4));
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(count * 4));
        EXPECT_TRUE(in.good());
        return samples;
    }

    ExchangeOutcome process(const ProcessSettings& settings)
    {
        ProcessRequest request;
        request.settings = settings;
        request.input = mFile.string();
        return ProcessExchangeFile(request, mProfile.string(), FileFault::None);
    }

    fs::path mRoot;
    fs::path mProfile;
    fs::path mFile;
};

std::vector<float> burst(std::size_t count, double hz)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(
            0.5 * std::sin(2.0 * 3.14159265358979323846 * hz * static_cast<double>(i) / 48000.0));
    return samples;
}

TEST_F(LongExchangeFile, ABandAndAPeakNormaliserStreamInMemoryThatDoesNotGrowWithTheLength)
{
    // 20 minutes at 48 kHz, 230 MB of samples: held whole they would take that and more. A
    // sanitizer build takes 5 minutes, and Windows (where the peak is not read here) 2.
#ifdef _WIN32
    const std::uint64_t minutes = 2;
#else
    const std::uint64_t minutes = kSanitized ? 5 : 20;
#endif
    const std::uint64_t frames = minutes * 60u * 48000u;
    const std::vector<float> head = burst(4800, 1000.0);
    const std::vector<float> tail = burst(4800, 3000.0);
    writeSparse(frames, head, tail);

    // Gain +6 dB and peak normalise to -1 dBFS on 200 to 4000 Hz: a pass that only reads (the
    // peak), then the pass that writes.
    ProcessSettings settings;
    settings.toolsOn = {false, true, false, false, false, true};
    settings.presets = {0, 6, 0, 0, 0, 2};
    settings.rangeLow = 200;
    settings.rangeHigh = 4000;
    ResetPeak();
    const long before = PeakKb();
    const ExchangeOutcome outcome = process(settings);
    const long peak = PeakKb();
    ASSERT_TRUE(outcome.done) << outcome.reason;
    EXPECT_EQ(outcome.frames, frames);
    EXPECT_EQ(fs::file_size(mFile), 44 + frames * 4);
    if (before >= 0)
    {
        EXPECT_LT(peak - before, 64 * 1024) << "kB more at the peak than before the job";
    }

    // The same bursts with a short silence between them (longer than the filter) give the
    // same result around them: the band, and so its peak, is local.
    const std::size_t gap = 20000;
    std::vector<float> shortInput(head);
    shortInput.resize(head.size() + gap, 0.0f);
    shortInput.insert(shortInput.end(), tail.begin(), tail.end());
    std::vector<float> expected = shortInput;
    ASSERT_EQ(ProcessSamples(expected, 48000.0, settings), "");
    const std::size_t edge = head.size() + 6000;
    const std::vector<float> start = samplesAt(0, edge);
    const std::vector<float> end = samplesAt(frames - edge, edge);
    for (std::size_t i = 0; i < edge; ++i)
    {
        ASSERT_NEAR(start[i], expected[i], 1e-5) << "sample " << i;
        ASSERT_NEAR(end[i], expected[expected.size() - edge + i], 1e-5)
            << "sample " << frames - edge + i;
    }
    for (float sample : samplesAt(frames / 2, 100000))
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(LongExchangeFile, TakesTheLongestFileItsHeaderCanDescribe)
{
    // Just under 4 GiB of samples, sparse; with no tool on the plain file is the answer as it
    // is (one frame more is refused: ExchangeFolder.RefusesAFileLongerThanItProcesses).
    writeSparse(kMaxExchangeFrames, {}, {});
    ProcessSettings settings;
    settings.toolsOn = {false};
    settings.presets = {0};
    settings.rangeLow = 0;
    settings.rangeHigh = 24000;
    const ExchangeOutcome outcome = process(settings);
    ASSERT_TRUE(outcome.done) << outcome.reason;
    EXPECT_EQ(outcome.frames, kMaxExchangeFrames);
    EXPECT_EQ(fs::file_size(mFile), 44 + kMaxExchangeFrames * 4);
}

} // namespace
} // namespace calvento::companion
