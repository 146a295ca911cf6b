// The analysis and render passes of a 10-minute 48 kHz mono selection in 1024-frame blocks,
// through the render processor and its exchange file, against the best raw loop of the same
// bytes: plain write() calls in large pieces, then read() calls of the same size. The
// processor's request goes to an in-process companion that answers at once and leaves the
// file as it is, so the measured difference is the processor's own cost (header, claim,
// checks, request round trip, copies between host blocks and file pieces).

#include "bench/BenchRatio.h"

#include "host/driver/HostController.h"
#include "host/driver/OfflinePasses.h"
#include "platform/net/Listener.h"
#include "plugin/exchange/ExchangeLocation.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/render/DemoDelay_HostProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The selection: one host block handed out again and again, kFrames in all.
class RepeatedBlock final : public calvento::host::BlockSource
{
public:
    explicit RepeatedBlock(const std::vector<float>& block) : block_(block) {}
    bool rewind(std::string&) override
    {
        at_ = 0;
        return true;
    }
    std::int64_t next(const float*& block, std::string&) override
    {
        const std::int64_t frames = std::min<std::int64_t>(kBlock, kFrames - at_);
        at_ += frames;
        block = block_.data();
        return frames;
    }

private:
    const std::vector<float>& block_;
    std::int64_t at_ = 0;
};

// Every rendered block lands in the same host block.
class BlockBuffer final : public calvento::host::BlockSink
{
public:
    float* place(std::int64_t) override { return block_.data(); }
    bool write(const float* samples, std::int64_t, std::string&) override
    {
        benchmark::DoNotOptimize(samples);
        return true;
    }

private:
    std::vector<float> block_ = std::vector<float>(kBlock);
};

void BM_ProcessorAnalysisAndRender(benchmark::State& state)
{
    Home();
    InstantCompanion companion;
    calvento::host::HostController host(static_cast<float>(kSampleRate));
    std::unique_ptr<AAX_CEffectParameters, ReleaseObject> model(DemoDelay_Parameters::Create());
    host.attach(model.get());
    model->Initialize(&host, &host);
    std::unique_ptr<DemoDelay_HostProcessor, ReleaseObject> processor(
        new DemoDelay_HostProcessor({"localhost", companion.service()}));
    processor->Initialize(&host, nullptr, model.get());

    const std::vector<float> input = Block();
    RepeatedBlock selection(input);
    BlockBuffer output;
    calvento::host::OfflinePasses passes(*processor, kBlock);
    std::string error;
    for (auto _ : state)
    {
        if (passes.run(selection, output, error) != calvento::host::OfflinePasses::End::Done)
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (!processor->RenderOk())
        state.SkipWithError("the render failed");
    state.SetBytesProcessed(state.iterations() * kFrames * 4 * 2);
}

// The best this machine does with the same bytes: one header, then the samples written with
// plain write() calls in large pieces, and read back with read() calls of the same size.
constexpr std::size_t kRawPieceBytes = 256 * 1024;

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t put = ::write(fd, bytes, size);
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool ReadAll(int fd, char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void BM_RawWriteThenRead(benchmark::State& state)
{
    const std::string path =
        calvento::CompanionFolderPath(Home().folder.string()) + "/raw_loop.wav";
    const std::size_t total = static_cast<std::size_t>(kFrames) * 4;
    std::vector<char> piece(kRawPieceBytes);
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>(i * 31);
    char header[44] = {};
    bool ok = true;
    for (auto _ : state)
    {
        int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ok = ok && out >= 0 && WriteAll(out, header, sizeof header);
        for (std::size_t done = 0; ok && done < total; done += kRawPieceBytes)
            ok = WriteAll(out, piece.data(), std::min(kRawPieceBytes, total - done));
        ok = out >= 0 && ::close(out) == 0 && ok;

        int in = ::open(path.c_str(), O_RDONLY);
        ok = ok && in >= 0 && ReadAll(in, header, sizeof header);
        for (std::size_t done = 0; ok && done < total; done += kRawPieceBytes)
        {
            ok = ReadAll(in, piece.data(), std::min(kRawPieceBytes, total - done));
            benchmark::DoNotOptimize(piece.data());
        }
        ok = in >= 0 && ::close(in) == 0 && ok;
    }
    if (!ok)
        state.SkipWithError("a transfer failed");
    state.SetBytesProcessed(state.iterations() * kFrames * 4 * 2);
}

} // namespace

BENCHMARK(BM_ProcessorAnalysisAndRender)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
BENCHMARK(BM_RawWriteThenRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
CALVENTO_BENCH_RATIO("render road / raw write-then-read", "BM_ProcessorAnalysisAndRender",
                     "BM_RawWriteThenRead", 1.2);
