/*
 * Runs a chosen set of checks against one plug-in bundle and turns their outcomes into console
 * lines, an optional JSON report and an exit status. RunValidate settles the check names, the
 * report's place and the seed first, opens the bundle once as a trial, then gives each check a
 * fresh context and result while all of them share one ValidatorPeer. Sanitizer reports are
 * collected after each check and counted as its failures before its line is printed. The summary
 * and ReportJson both read the one list of results. The CheckResult methods that checks report
 * through, and the table of checks, stand at the end.
 */
#include "host/validate/Validate.h"

#include "host/driver/PluginBundle.h"
#include "host/driver/PluginSession.h"
#include "host/output/JsonWriter.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputPaths.h"
#include "host/output/Wording.h"
#include "host/validate/Check.h"
#include "host/validate/ProcessProbe.h"
#include "host/validate/SanitizerReports.h"
#include "host/validate/ValidatorPeer.h"
#include "plugin/protocol/CompanionAddress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace calvento::host
{
namespace
{

using validate::CheckContext;
using validate::CheckEntry;
using validate::CheckResult;

// FNV-1a of the check's name, mixed into the run's seed for the check's own engine.
uint64_t NameHash(const char* name)
{
    // The product wraps modulo 2^64, as unsigned arithmetic does, and the hash relies on that. An
    // empty name returns this starting value unchanged. The cast to unsigned char gives the same
    // result whether plain char is signed or not.
    uint64_t hash = 14695981039346656037ull;
    for (const char* c = name; *c != '\0'; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    return hash;
}

uint64_t NewSeed()
{
    // The clock is folded in below because the standard lets random_device be a deterministic
    // generator, which alone could repeat the same seed on every run. The two draws fill the upper
    // and lower halves: high 1 and low 2 give 4294967298 before the clock is mixed in.
    std::random_device device;
    const uint64_t high = device();
    const uint64_t low = device();
    const uint64_t clock =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ((high << 32) | low) ^ clock;
}

void PrintLine(const CheckResult& result)
{
    std::string line = result.name();
    // Pads the name to 12 columns so that the verdicts line up: "load" gets eight spaces,
    // "description" one. A longer name would be cut here.
    line.resize(12, ' ');
    line += result.passed() ? "pass" : "FAIL";
    char time[32];
    std::snprintf(time, sizeof time, "  %7.2f s", result.seconds);
    line += time;
    // Only the first failure fits on the line; the report carries the others that were kept.
    // front() needs a failed result to hold at least one kept failure.
    if (!result.passed())
        line += "  " + result.failures().front();
    line += "\n";
    // What the check could not judge, and the state it found, shows here as in the report.
    for (const std::string& note : result.notes())
        line += "            " + note + "\n";
    std::fputs(line.c_str(), stdout);
    // Flushed per check, so that progress shows through a pipe and the line is already out if a
    // later check ends the process.
    std::fflush(stdout);
}

std::string ReportJson(const ValidateOptions& options, const std::string& plugin, uint64_t seed,
                       const std::string& peer, const std::vector<CheckResult>& results,
                       bool passed)
{
    JsonWriter json;
    json.beginObject();
    json.key("plugin").string(plugin);
    json.key("strictness").number(options.strictness);
    // Written as a string because a 64-bit seed can exceed 2^53, beyond which JSON readers that
    // use doubles would round it and the run could not be repeated from the report.
    json.key("seed").string(std::to_string(seed));
    json.key("companionPeer").string(peer);
    json.key("passed").boolean(passed);
    json.key("checks").beginArray();
    for (const CheckResult& result : results)
    {
        json.beginObject();
        json.key("name").string(result.name());
        json.key("passed").boolean(result.passed());
        json.key("seconds").number(result.seconds);
        json.key("figures").beginObject();
        for (const auto& figure : result.figures())
        {
            // Whole figures are written as integers, so 12.0 becomes 12 while 0.5 stays a double.
            // The 1e15 bound keeps the cast in range and within what a double holds exactly;
            // infinities and NaN fail the test and go to the double overload.
            json.key(figure.name);
            if (std::fabs(figure.value) < 1e15 && figure.value == std::floor(figure.value))
                json.number(static_cast<int64_t>(figure.value));
            else
                json.number(figure.value);
        }
        json.endObject();
        json.key("notes").beginArray();
        for (const std::string& note : result.notes())
            json.string(note);
        json.endArray();
        // Counts each call to fail, so it can be larger than the length of the list that follows,
        // which stops at kKeptFailures.
        json.key("failureCount").number(static_cast<int64_t>(result.failureCount()));
        json.key("failures").beginArray();
        for (const std::string& failure : result.failures())
            json.string(failure);
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}

} // namespace

// The early returns put their reason in `message`. When checks fail, the function sets no message
// of its own, since their lines and the summary have already been printed.
int RunValidate(const std::string& pluginPath, const ValidateOptions& options, std::string& message)
{
    const std::vector<CheckEntry>& checks = validate::AllChecks();
    std::vector<const CheckEntry*> chosen;
    // Goes through the table, not through onlyChecks, so checks run in table order and a name
    // given twice runs once: asking for "state" and then "load" runs load first.
    for (const CheckEntry& check : checks)
    {
        bool wanted = options.onlyChecks.empty();
        for (const std::string& name : options.onlyChecks)
            wanted = wanted || name == check.name;
        if (wanted)
            chosen.push_back(&check);
    }
    for (const std::string& name : options.onlyChecks)
    {
        bool known = false;
        for (const CheckEntry& check : checks)
            known = known || name == check.name;
        if (!known)
        {
            std::string names;
            std::vector<std::string> all;
            for (const CheckEntry& check : checks)
            {
                names += (names.empty() ? "" : ", ") + std::string(check.name);
                all.push_back(check.name);
            }
            const std::vector<std::string> close = CloseMatches(name, all);
            message = "--only " + name + ": no such check" +
                      (close.empty() ? "" : " (did you mean " + close.front() + "?)") +
                      "; the checks are " + names;
            return kExitUsage;
        }
    }

    if (options.reportFile == "-")
    {
        message = "--report -: validate prints its lines on standard output; name a file";
        return kExitUsage;
    }
    // The report's place is checked before the checks run, not after minutes of them.
    if (CheckCommandFiles({NamedFile{"--report", options.reportFile, true}}, message) != kExitOk)
        return kExitError;

    const std::string plugin = pluginPath.empty() ? PluginBundle::defaultPath() : pluginPath;
    if (plugin.empty())
    {
        message = "cannot tell where this program is; name the plug-in with --plugin PATH";
        return kExitError;
    }
    // A separate flag tells whether a seed was given, so 0 can be asked for like any other seed.
    const uint64_t seed = options.seedGiven ? options.seed : NewSeed();
    std::printf("validate %s at strictness %d, seed %llu\n", plugin.c_str(), options.strictness,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    validate::InstallSanitizerHooks();
    std::vector<CheckResult> results;
    {
        // A bundle that does not load is said once, not by every check.
        std::string error;
        // The session is a temporary that is released at the end of this condition, so the first
        // check starts without it.
        if (PluginSession::open(plugin, error) == nullptr)
        {
            message = "the bundle does not load: " + error + "; no check was run";
            if (!options.reportFile.empty())
            {
                // The report is still written, with an empty list of checks and passed false. A
                // failure to write it is dropped because the load error is the one to return, and
                // the status is kExitError either way.
                const std::string json = ReportJson(options, plugin, seed, "none", results, false);
                OutputFile file(options.reportFile);
                std::string ignored;
                if (file.write(json.data(), json.size(), ignored))
                    file.commit(ignored);
            }
            return kExitError;
        }
    }

    validate::ValidatorPeer peer;
    // Besides stopping a listener, silence tells whether the port is free, which is what is wanted
    // here before any check has called answer.
    if (!peer.silence())
    {
        // Said at once: the checks that follow run without their own companion.
        std::printf("another program listens on the companion's port %d: the validator cannot "
                    "be the companion there, so the renders with and without a companion, the "
                    "editor with the validator's companion and without one, and the threads "
                    "check are not judged; the editor is opened against that program (each "
                    "opening within the editor's own deadline)\n",
                    static_cast<int>(kCompanionPort));
        std::fflush(stdout);
    }
    size_t passedSoFar = 0;
    for (const CheckEntry* check : chosen)
    {
        CheckContext context;
        context.pluginPath = plugin;
        context.strictness = options.strictness;
        context.seed = seed;
        context.peer = &peer;
        // The engine depends only on the run's seed and the check's name, so a check draws the
        // same numbers whether it runs alone or after others. That is what lets a failure be
        // repeated with its seed and --only.
        context.random.seed(seed ^ NameHash(check->name));
        CheckResult result(check->name, seed);
        // Set before the check runs, because the text must be in place if a sanitizer report stops
        // the process in the middle of it.
        validate::SetRunningCheck(check->name, seed,
                                  "validate: stopped by a sanitizer report in the " +
                                      std::string(check->name) + " check; " +
                                      std::to_string(passedSoFar) + " of " +
                                      std::to_string(chosen.size()) + " checks passed before it");
        const auto start = std::chrono::steady_clock::now();
        check->run(context, result);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Must come before passed() is read and the line printed, or a check with a sanitizer
        // report would count as passed. Taking the reports here also ties them to the check that
        // just ran.
        for (const std::string& report : validate::TakeSanitizerReports())
            result.fail("a sanitizer report: " + report);
        passedSoFar += result.passed() ? 1 : 0;
        PrintLine(result);
        results.push_back(std::move(result));
    }
    peer.silence();

    size_t passed = 0;
    for (const CheckResult& result : results)
        passed += result.passed() ? 1 : 0;
    const bool allPassed = passed == results.size();
    size_t notJudged = 0;
    for (const CheckResult& result : results)
    {
        // "not judged:" is 11 characters long, so checks must begin such a note with exactly that
        // text to be counted. These notes change only the summary; they do not fail the run.
        for (const std::string& note : result.notes())
            notJudged += note.compare(0, 11, "not judged:") == 0 ? 1 : 0;
    }
    const std::string unjudged =
        notJudged == 0 ? std::string()
                       : "; " + std::to_string(notJudged) + " part(s) not judged, named above";
    std::printf("validate: %zu of %zu checks passed (strictness %d, seed %llu)%s\n", passed,
                results.size(), options.strictness, static_cast<unsigned long long>(seed),
                unjudged.c_str());
    std::fflush(stdout);
    // A report from here on (a leak found at exit) belongs to no check, but fails the run.
    validate::SetRunningCheck("", seed,
                              "validate: the run fails after its checks, on a sanitizer report");

    if (!options.reportFile.empty())
    {
        const std::string json =
            ReportJson(options, plugin, seed, peer.description(), results, allPassed);
        // The report is part of the result: if it cannot be written and committed, the run returns
        // kExitError even when all checks passed.
        OutputFile file(options.reportFile);
        std::string error;
        if (!file.write(json.data(), json.size(), error) || !file.commit(error))
        {
            message = error;
            return kExitError;
        }
    }
    return allPassed ? kExitOk : kExitError;
}

void PrepareValidate(char** argv)
{
    validate::PrepareHeapCount(argv);
}

namespace validate
{

void CheckResult::fail(const std::string& reason)
{
    // Counted even when the text is no longer kept, so the total stays true. The " (seed" suffix
    // is relied on elsewhere: the threads check cuts it off before passing a failure on to another
    // result, which would otherwise carry it twice.
    ++mFailureCount;
    if (mFailures.size() < kKeptFailures)
        mFailures.push_back(reason + " (seed " + std::to_string(mSeed) + ")");
}

void CheckResult::figure(const std::string& name, double value)
{
    mFigures.push_back({name, value});
}

void CheckResult::note(const std::string& text)
{
    // A check may reach the same note in several rounds; keeping it once also keeps the count of
    // parts not judged from growing with the rounds.
    if (std::find(mNotes.begin(), mNotes.end(), text) == mNotes.end())
        mNotes.push_back(text);
}

const std::vector<CheckEntry>& AllChecks()
{
    // The order here is the order of the run. The table is static, so the pointers RunValidate
    // keeps to its entries stay valid throughout.
    static const std::vector<CheckEntry> kChecks = {
        {"load", RunLoadCheck},
        {"description", RunDescriptionCheck},
        {"parameters", RunParametersCheck},
        {"state", RunStateCheck},
        {"editor", RunEditorCheck},
        {"render", RunRenderCheck},
        {"threads", RunThreadsCheck},
    };
    return kChecks;
}

} // namespace validate

} // namespace calvento::host
