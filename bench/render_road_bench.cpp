// The analysis and render passes of a 10-minute 48 kHz mono selection in 1024-frame blocks,
// through the render processor and its exchange file, against a plain loop that writes and
// then reads the same bytes in the same block size. The processor's request goes to an
// in-process companion that answers at once and leaves the file as it is, so the measured
// difference is the processor's own cost (header, claim, checks, request round trip).

#include "bench/BenchRatio.h"

#include "platform/aax/AAX_CSimpleHost.h"
#include "platform/net/Listener.h"
#include "plugin/exchange/ExchangeLocation.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/render/DemoDelay_HostProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int kSampleRate = 48000;
constexpr int kBlock = 1024;
constexpr std::int64_t kFrames = 10LL * 60 * kSampleRate;

// A companion that answers every request at once without touching the file.
class InstantCompanion
{
public:
    InstantCompanion()
    {
        listener_.open(0);
        thread_ = std::thread(
            [this]
            {
                for (;;)
                {
                    calvento::net::Connection connection = listener_.accept();
                    if (!connection.isOpen())
                        return;
                    char buffer[1024];
                    while (connection.read(buffer, sizeof buffer) > 0)
                    {
                    }
                    connection.writeAll("ok", 2);
                    connection.close();
                }
            });
    }
    ~InstantCompanion()
    {
        listener_.stop();
        thread_.join();
    }
    std::string service() const { return std::to_string(listener_.port()); }

private:
    calvento::net::Listener listener_;
    std::thread thread_;
};

// HOME points at a folder of the bench's own while it runs.
struct BenchHome
{
    BenchHome() : folder(fs::temp_directory_path() / "calvento_bench_home")
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("HOME", folder.c_str(), 1);
        fs::create_directories(calvento::CompanionFolderPath(folder.string()));
    }
    ~BenchHome() { fs::remove_all(folder); }
    fs::path folder;
};

BenchHome& Home()
{
    static BenchHome home;
    return home;
}

std::vector<float> Block()
{
    std::vector<float> block(kBlock);
    for (int i = 0; i < kBlock; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    return block;
}

struct ReleaseObject
{
    void operator()(CACFUnknown* object) const { object->Release(); }
};

void BM_ProcessorAnalysisAndRender(benchmark::State& state)
{
    Home();
    InstantCompanion companion;
    AAX_CSimpleHost host(static_cast<float>(kSampleRate));
    std::unique_ptr<AAX_CEffectParameters, ReleaseObject> model(DemoDelay_Parameters::Create());
    host.Attach(model.get());
    model->Initialize(&host, &host);
    std::unique_ptr<DemoDelay_HostProcessor, ReleaseObject> processor(
        new DemoDelay_HostProcessor({"localhost", companion.service()}));
    processor->Initialize(&host, nullptr, model.get());

    const std::vector<float> input = Block();
    std::vector<float> output(kBlock);
    const float* ins[] = {input.data()};
    float* outs[] = {output.data()};
    for (auto _ : state)
    {
        processor->PreAnalyze(1, kBlock);
        for (std::int64_t at = 0; at < kFrames; at += kBlock)
        {
            int32_t frames = static_cast<int32_t>(std::min<std::int64_t>(kBlock, kFrames - at));
            processor->AnalyzeAudio(ins, 1, &frames);
        }
        processor->PostAnalyze();
        int64_t start = 0, end = 0;
        processor->InitOutputBounds(0, kFrames, &start, &end);
        processor->PreRender(1, 1, kBlock);
        for (std::int64_t at = 0; at < kFrames; at += kBlock)
        {
            int32_t frames = static_cast<int32_t>(std::min<std::int64_t>(kBlock, kFrames - at));
            processor->RenderAudio(ins, 1, outs, 1, &frames);
            benchmark::DoNotOptimize(output.data());
        }
        processor->PostRender();
    }
    if (!processor->RenderOk())
        state.SkipWithError("the render failed");
    state.SetBytesProcessed(state.iterations() * kFrames * 4 * 2);
}

void BM_PlainWriteThenRead(benchmark::State& state)
{
    const std::string path =
        calvento::CompanionFolderPath(Home().folder.string()) + "/plain_loop.wav";
    const std::vector<float> input = Block();
    std::vector<float> output(kBlock);
    char header[44] = {};
    for (auto _ : state)
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(header, 1, sizeof header, out);
        for (std::int64_t at = 0; at < kFrames; at += kBlock)
        {
            const auto frames =
                static_cast<std::size_t>(std::min<std::int64_t>(kBlock, kFrames - at));
            std::fwrite(input.data(), 4, frames, out);
        }
        std::fclose(out);

        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::fread(header, 1, sizeof header, in);
        for (std::int64_t at = 0; at < kFrames; at += kBlock)
        {
            const auto frames =
                static_cast<std::size_t>(std::min<std::int64_t>(kBlock, kFrames - at));
            std::fread(output.data(), 4, frames, in);
            benchmark::DoNotOptimize(output.data());
        }
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * kFrames * 4 * 2);
}

} // namespace

BENCHMARK(BM_ProcessorAnalysisAndRender)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
BENCHMARK(BM_PlainWriteThenRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
CALVENTO_BENCH_RATIO("render road / plain write-then-read", "BM_ProcessorAnalysisAndRender",
                     "BM_PlainWriteThenRead", 1.15);
