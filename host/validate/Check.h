#pragma once

// One check of `calvento-host validate`: what it found (figures and failures) and what it
// works with (the bundle, the strictness, the seed, the companion peer). [host UI thread]

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace calvento::host::validate
{

class ValidatorPeer;

struct CheckFigure
{
    std::string name;
    double value = 0.0;
};

class CheckResult
{
public:
    CheckResult(std::string name, uint64_t seed) : mName(std::move(name)), mSeed(seed) {}

    // Records a failure; the text gets the run's seed appended, so that `--seed N --only
    // CHECK` plays the same run again. Only the first kKeptFailures are kept, the rest counted.
    void fail(const std::string& reason);
    // A measured figure for the report (cycles, bytes, events, seconds).
    void figure(const std::string& name, double value);
    // A note printed under the check's line and kept in the report (what could not be judged,
    // state found); a note given again is kept once.
    void note(const std::string& text);

    const std::string& name() const { return mName; }
    bool passed() const { return mFailureCount == 0; }
    const std::vector<std::string>& failures() const { return mFailures; }
    size_t failureCount() const { return mFailureCount; }
    const std::vector<CheckFigure>& figures() const { return mFigures; }
    std::vector<std::string>& notes() { return mNotes; }
    const std::vector<std::string>& notes() const { return mNotes; }
    double seconds = 0.0;

    static constexpr size_t kKeptFailures = 20;

private:
    std::string mName;
    uint64_t mSeed;
    std::vector<std::string> mFailures;
    size_t mFailureCount = 0;
    std::vector<CheckFigure> mFigures;
    std::vector<std::string> mNotes;
};

struct CheckContext
{
    std::string pluginPath;
    int strictness = 5;
    uint64_t seed = 0;
    ValidatorPeer* peer = nullptr;
    // Seeded from the run's seed and the check's name: a check draws the same numbers whether
    // it runs alone or with the others.
    std::mt19937_64 random;
};

using CheckFunction = void (*)(CheckContext& context, CheckResult& result);

struct CheckEntry
{
    const char* name;
    CheckFunction run;
};

// Every check, in the order they run.
const std::vector<CheckEntry>& AllChecks();

void RunLoadCheck(CheckContext& context, CheckResult& result);
void RunDescriptionCheck(CheckContext& context, CheckResult& result);
void RunParametersCheck(CheckContext& context, CheckResult& result);
void RunStateCheck(CheckContext& context, CheckResult& result);
void RunEditorCheck(CheckContext& context, CheckResult& result);
void RunRenderCheck(CheckContext& context, CheckResult& result);
void RunThreadsCheck(CheckContext& context, CheckResult& result);

} // namespace calvento::host::validate
