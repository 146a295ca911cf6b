#include "host/validate/SanitizerReports.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#if defined(CALVENTO_SANITIZER_REPORTS)
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALVENTO_SANITIZER_REPORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(undefined_behavior_sanitizer)
#define CALVENTO_SANITIZER_REPORTS 1
#endif
#endif

namespace calvento::host::validate
{
namespace
{

// Filled from whatever thread the report comes on, possibly inside the sanitizer's runtime:
// no allocation, no lock, only fixed buffers claimed by an atomic counter.
constexpr int kKeptReports = 8;
constexpr size_t kSummaryBytes = 400;
char gSummaries[kKeptReports][kSummaryBytes];
std::atomic<int> gReports{0};
std::atomic<int> gTaken{0};
std::atomic<bool> gWritten[kKeptReports];

char gRunning[64] = "";
char gVerdict[256] = "";
unsigned long long gSeed = 0;

} // namespace

void SetRunningCheck(const char* name, unsigned long long seed, const std::string& verdict)
{
    std::snprintf(gRunning, sizeof gRunning, "%s", name);
    std::snprintf(gVerdict, sizeof gVerdict, "%s", verdict.c_str());
    gSeed = seed;
}

std::vector<std::string> TakeSanitizerReports()
{
    std::vector<std::string> reports;
    const int last = gReports.load();
    for (int n = gTaken.load(); n < last; ++n)
    {
        if (n < kKeptReports && gWritten[n].load())
            reports.push_back(gSummaries[n]);
        else
            reports.push_back("a sanitizer report (its summary was not kept)");
    }
    gTaken = last;
    return reports;
}

namespace
{

[[maybe_unused]] void Record(const char* summary)
{
    const int n = gReports.fetch_add(1);
    if (n >= kKeptReports)
        return;
    // "SUMMARY: ThreadSanitizer: data race x.cpp:12 in f": the sanitizer's name onwards.
    const char* text = std::strncmp(summary, "SUMMARY: ", 9) == 0 ? summary + 9 : summary;
    std::snprintf(gSummaries[n], kSummaryBytes, "%s", text);
    gWritten[n] = true;
}

[[maybe_unused]] void OnDeath()
{
    // The report ends the program: the running check's line and the verdict come first. Once
    // every check has run (a leak report at exit) there is no check to blame.
    const int n = gReports.load() - 1;
    const char* summary =
        n >= 0 && n < kKeptReports && gWritten[n].load() ? gSummaries[n] : "a sanitizer report";
    char line[1024];
    if (gRunning[0] != '\0')
        std::snprintf(line, sizeof line, "%-12sFAIL  %s (seed %llu)\n%s\n", gRunning, summary,
                      gSeed, gVerdict);
    else
        std::snprintf(line, sizeof line, "%s: %s\n", gVerdict, summary);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

} // namespace calvento::host::validate

#ifdef CALVENTO_SANITIZER_REPORTS
extern "C"
{
    // Present only where UndefinedBehaviorSanitizer is built in.
    __attribute__((weak)) void __ubsan_get_current_report_data(const char** kind,
                                                               const char** message,
                                                               const char** file, unsigned* line,
                                                               unsigned* column, char** address);

    // The runtime's hook for each report's one-line summary (a weak default in the runtime).
    // UndefinedBehaviorSanitizer's reports come through __ubsan_on_report instead: its own
    // runtime prints no summary unless asked to.
    void __sanitizer_report_error_summary(const char* error_summary)
    {
        std::fprintf(stderr, "%s\n", error_summary);
        if (__ubsan_get_current_report_data == nullptr ||
            std::strstr(error_summary, "UndefinedBehaviorSanitizer") == nullptr)
            calvento::host::validate::Record(error_summary);
    }

    // UndefinedBehaviorSanitizer's hook for each report (a weak default in its runtime).
    void __ubsan_on_report()
    {
        if (__ubsan_get_current_report_data == nullptr)
            return;
        const char* kind = "";
        const char* message = "";
        const char* file = "";
        unsigned line = 0;
        unsigned column = 0;
        char* address = nullptr;
        __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
        char summary[calvento::host::validate::kSummaryBytes];
        std::snprintf(summary, sizeof summary, "UndefinedBehaviorSanitizer: %s %s:%u: %s", kind,
                      file, line, message);
        calvento::host::validate::Record(summary);
    }

    void __sanitizer_set_death_callback(void (*callback)(void));
}
#endif

namespace calvento::host::validate
{

void InstallSanitizerHooks()
{
#ifdef CALVENTO_SANITIZER_REPORTS
    __sanitizer_set_death_callback(OnDeath);
#ifndef _WIN32
    // GCC links UndefinedBehaviorSanitizer as a runtime of its own beside AddressSanitizer's,
    // with its own death callback.
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD))
    {
        using SetDeathCallback = void (*)(void (*)(void));
        if (auto set =
                reinterpret_cast<SetDeathCallback>(dlsym(ubsan, "__sanitizer_set_death_callback")))
            set(OnDeath);
        dlclose(ubsan);
    }
#endif
#endif
}

} // namespace calvento::host::validate
