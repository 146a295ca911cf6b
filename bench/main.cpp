// The bench program: runs the registered benchmarks (interleaved at random unless flags say
// otherwise), then prints each registered ratio of median real times.

#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace calvento::bench
{
namespace
{

struct Ratio
{
    std::string label, numerator, denominator;
    double goal;
};

// A static inside a function is built on first use. Registrations run during static initialisation
// of other source files, in no fixed order between them, so a plain global might not be
// constructed yet.
std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

// Keeps the median (or, without repetitions, the single) real time of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // The bare function name is the key, without suffixes such as "/repeats:7/real_time",
            // so it matches the names given to RegisterRatio. Variants of one function with
            // different arguments would share a key.
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                medians.emplace(name, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> medians;
};

} // namespace

void RegisterRatio(const char* label, const char* numerator, const char* denominator, double goal)
{
    Ratios().push_back({label, numerator, denominator, goal});
}

} // namespace calvento::bench

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // The default applies only when no argument is given; with any flag of their own, callers
    // choose the interleaving themselves.
    if (argc == 1)
        args.push_back(interleave);
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count, so whatever remains is unrecognised
    // and ends the program with 1.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    calvento::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int failed = 0;
    for (const auto& ratio : calvento::bench::Ratios())
    {
        const auto top = reporter.medians.find(ratio.numerator);
        const auto bottom = reporter.medians.find(ratio.denominator);
        // A benchmark left out by a filter has no median. Its ratio is then skipped and does not
        // count as missed.
        if (top == reporter.medians.end() || bottom == reporter.medians.end() ||
            bottom->second <= 0.0)
            continue;
        // Each median is in its benchmark's own time unit, so both sides must be registered with
        // the same Unit().
        const double value = top->second / bottom->second;
        std::printf("ratio %s = %.3f (goal <= %.2f): %s\n", ratio.label.c_str(), value, ratio.goal,
                    value <= ratio.goal ? "met" : "MISSED");
        failed += value <= ratio.goal ? 0 : 1;
    }
    return failed == 0 ? 0 : 2;
}
