// The load check: the bundle loads; it exports exactly the seven entry points; start-up and
// shutdown pair up; the library may be unloaded once every object is released, and is; and
// load/unload cycles leave open handles, heap and resident memory flat.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/validate/Check.h"
#include "host/validate/ExportTable.h"
#include "host/validate/Flatness.h"
#include "host/validate/ProcessProbe.h"

#include <algorithm>
#include <set>

namespace calvento::host::validate
{
namespace
{

const char* const kEntryPoints[] = {
    "ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
    "ACFStartup",        "ACFShutdown",          "ACFGetSDKVersion",
};

void CheckExports(const std::string& library, CheckResult& result)
{
    std::vector<std::string> names;
    std::string error;
    if (!ReadExportedNames(library, names, error))
    {
        result.fail("cannot read the library's exports: " + error);
        return;
    }
    const std::set<std::string> exported(names.begin(), names.end());
    const std::set<std::string> wanted(std::begin(kEntryPoints), std::end(kEntryPoints));
    for (const std::string& name : wanted)
    {
        if (exported.count(name) == 0)
            result.fail("the library does not export " + name);
    }
    std::string extra;
    for (const std::string& name : exported)
    {
        if (wanted.count(name) == 0)
            extra += (extra.empty() ? "" : ", ") + name;
    }
    if (!extra.empty())
        result.fail("the library exports more than the seven entry points: " + extra);
    result.figure("exports", static_cast<double>(exported.size()));
}

// One load, use and unload, as a workstation scanning its plug-ins does. With `strict` every
// step is checked; otherwise only that the cycle completes.
bool LoadCycle(const std::string& path, bool strict, CheckResult& result, std::string& library)
{
    std::string error;
    std::unique_ptr<PluginSession> session = PluginSession::open(path, error);
    if (session == nullptr)
    {
        result.fail("the bundle does not load: " + error);
        return false;
    }
    library = session->libraryPath();
    if (strict && session->liveObjects() != 0)
        result.fail("ACFCanUnloadNow answers " + std::to_string(session->liveObjects()) +
                    " before any object was made");
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*session, 48000.0f, true, error);
    if (instance == nullptr)
    {
        result.fail("an instance cannot be made: " + error);
        return false;
    }
    if (strict && session->liveObjects() <= 0)
        result.fail("ACFCanUnloadNow answers " + std::to_string(session->liveObjects()) +
                    " while an instance lives");
    instance.reset();
    if (!session->close(error))
    {
        result.fail("shutdown: " + error);
        return false;
    }
    if (strict)
    {
        // Start-up and shutdown pair up: the plug-in starts again after a shutdown, and that
        // shutdown leaves nothing alive either.
        const PluginEntryPoints& entry = session->entryPoints();
        const ACFRESULT started = entry.startup(session->hostUnknown());
        const ACFRESULT stopped = entry.shutdown(session->hostUnknown());
        if (started != ACF_OK || stopped != ACF_OK)
            result.fail("a second ACFStartup/ACFShutdown pair answers " + std::to_string(started) +
                        "/" + std::to_string(stopped));
        if (session->liveObjects() != 0)
            result.fail("ACFCanUnloadNow answers " + std::to_string(session->liveObjects()) +
                        " after shutdown");
    }
    session.reset();
    if (strict && LibraryMapped(library))
        result.fail("the library stays mapped after it was unloaded: " + library);
    return true;
}

} // namespace

void RunLoadCheck(CheckContext& context, CheckResult& result)
{
    std::string library;
    if (!LoadCycle(context.pluginPath, true, result, library))
        return;
    CheckExports(library, result);

    // Warm-up: whatever the first loads leave for good (the C runtime's caches) is left now.
    constexpr int kWarmUp = 4;
    for (int i = 0; i < kWarmUp; ++i)
    {
        if (!LoadCycle(context.pluginPath, false, result, library))
            return;
    }
    const int half = std::max(4, 2 * context.strictness);
    ProcessSample samples[3];
    samples[0] = ProcessSample::take();
    for (int part = 1; part <= 2; ++part)
    {
        for (int i = 0; i < half; ++i)
        {
            if (!LoadCycle(context.pluginPath, false, result, library))
                return;
        }
        samples[part] = ProcessSample::take();
    }
    result.figure("cycles", 2 * half);
    CheckFlat(samples[0], samples[1], samples[2], half, "load/unload cycle", result,
              kLoadHeapBytesPerCycle);
}

} // namespace calvento::host::validate
