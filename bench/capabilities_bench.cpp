// Reading the parameters answer: the largest answer (20 tools with 100 presets, every name 99
// bytes) against one memchr pass over the same bytes, and a quarter-size answer (10 tools
// with 50 presets) against the largest, per byte, to show that reading time grows linearly
// with the answer.

#include "bench/BenchRatio.h"

#include "plugin/link/CapabilitiesAnswer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace
{

constexpr std::size_t kNameLength = 99;
constexpr float kSampleRate = 48000.0f;

// The number comes first and the fill is a letter, so different numbers give different names:
// preset 99 of tool 19 is "19.99" followed by 94 times 'p'. The number must not be longer than
// kNameLength, because the subtraction is unsigned and would wrap.
std::string Name(const std::string& number, char fill)
{
    return number + std::string(kNameLength - number.size(), fill);
}

// Needs at least one tool: the first name writes the opening quote, each later one writes the
// quote that closes its predecessor, and the quote that opens the presets part closes the last.
// Preset names carry both their quotes themselves, so an empty preset list is still well formed.
std::string Answer(int tools, int presets)
{
    std::string answer = "{\"version\":\"1234567890123456789\",\"tools\":[";
    for (int tool = 0; tool < tools; ++tool)
        answer += (tool > 0 ? "\",\"" : "\"") + Name(std::to_string(tool), 't');
    answer += "\"],\"presets\":[";
    for (int tool = 0; tool < tools; ++tool)
    {
        answer += tool > 0 ? ",[" : "[";
        for (int preset = 0; preset < presets; ++preset)
            answer += (preset > 0 ? ",\"" : "\"") +
                      Name(std::to_string(tool) + "." + std::to_string(preset), 'p') + "\"";
        answer += "]";
    }
    return answer + "],\"rangeMax\":96000}";
}

// Built on the first call and kept. The benchmarks call this before their loops, so building the
// text is not timed.
const std::string& Largest()
{
    static const std::string answer = Answer(20, 100);
    return answer;
}

const std::string& Quarter()
{
    static const std::string answer = Answer(10, 50);
    return answer;
}

void Parse(benchmark::State& state, const std::string& answer)
{
    // One record is reused by all iterations, which keeps its allocation out of the measured time.
    auto record = std::make_unique<calvento::AppCapabilities>();
    for (auto _ : state)
    {
        calvento::ParseCapabilitiesAnswer(answer.data(), answer.size(), kSampleRate, *record);
        benchmark::DoNotOptimize(record.get());
        benchmark::ClobberMemory();
    }
    // A reader that gave up early would look fast, so the last tool must have presets. The zero
    // test comes first because it guards the index toolCount - 1.
    if (record->toolCount == 0 || record->presetCounts[record->toolCount - 1] == 0)
        state.SkipWithError("the answer was not read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

void BM_ParseLargestAnswer(benchmark::State& state)
{
    Parse(state, Largest());
}

void BM_ParseQuarterAnswer(benchmark::State& state)
{
    Parse(state, Quarter());
}

// The quarter answer's reading time scaled to the largest answer's size: equal to the largest
// answer's time when the time per byte is the same.
void BM_ParseQuarterAnswerPerLargestSize(benchmark::State& state)
{
    const std::string& answer = Quarter();
    // The answers are 206152 and 52112 bytes long, so the scale is about 3.96 rather than 4: a 10
    // µs reading is reported as about 39.6 µs.
    const double scale = static_cast<double>(Largest().size()) / static_cast<double>(answer.size());
    auto record = std::make_unique<calvento::AppCapabilities>();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        calvento::ParseCapabilitiesAnswer(answer.data(), answer.size(), kSampleRate, *record);
        benchmark::DoNotOptimize(record.get());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() * scale);
    }
}

void BM_MemchrLargestAnswer(benchmark::State& state)
{
    const std::string& answer = Largest();
    for (auto _ : state)
    {
        // The answer holds printable characters only, so the byte 1 is not found and memchr has to
        // look at the whole answer.
        const void* found = std::memchr(answer.data(), '\x01', answer.size());
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

} // namespace

BENCHMARK(BM_ParseLargestAnswer)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_MemchrLargestAnswer)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_ParseQuarterAnswer)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();
// Manual time makes the scaled value given to SetIterationTime the reported real time, which is
// what the ratios below compare.
BENCHMARK(BM_ParseQuarterAnswerPerLargestSize)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->UseManualTime();
CALVENTO_BENCH_RATIO("parameters answer / memchr pass", "BM_ParseLargestAnswer",
                     "BM_MemchrLargestAnswer", 3.0);
CALVENTO_BENCH_RATIO("answer time per byte, largest / quarter", "BM_ParseLargestAnswer",
                     "BM_ParseQuarterAnswerPerLargestSize", 1.3);
// The reverse of the ratio above. Together they hold the quotient between 1 / 1.3, about 0.77, and
// 1.3, so a deviation from linear growth in either direction shows.
CALVENTO_BENCH_RATIO("answer time per byte, quarter / largest",
                     "BM_ParseQuarterAnswerPerLargestSize", "BM_ParseLargestAnswer", 1.3);
