// The description check: the effect the plug-in describes is well formed and agrees with the
// parameter list of an instance: identifiers, names, the three factories, the master bypass
// that "can bypass" promises, and the entry points' fixed answers.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/validate/Check.h"
#include "platform/aax/AAX_Properties.h"

#include <climits>
#include <cstdint>
#include <map>
#include <set>

namespace calvento::host::validate
{
namespace
{

// Tests the four bytes from the highest down, each of which must lie between space and tilde.
// 0x41424344 passes, while 0 fails at its first byte. The cast to unsigned keeps a negative
// value's sign bit out of the shift.
bool PrintableFourCC(int32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const int c = (static_cast<uint32_t>(value) >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// What an offline effect driven one channel per instance declares: every property one the
// host knows, with a value in its range; the stem formats of input and output alike and mono;
// the analysis pass used and required (the render processor writes the selection during it).
void CheckProperties(const std::map<int32_t, int32_t>& properties, CheckResult& result)
{
    // One row per property the host can read. The range is inclusive at both ends, and wanted
    // counts only where fixed is true.
    struct Known
    {
        int32_t number;
        const char* name;
        int32_t low;
        int32_t high;
        bool fixed;     // an offline per-channel effect can give one value only:
        int32_t wanted; // this one
    };
    // The three identifiers accept the full integer range here, since their real test is the
    // printable-character one in CheckEffect.
    const Known known[] = {
        {AAX_eProperty_ManufacturerID, "manufacturer identifier", INT32_MIN, INT32_MAX, false, 0},
        {AAX_eProperty_ProductID, "product identifier", INT32_MIN, INT32_MAX, false, 0},
        {AAX_eProperty_PlugInID_AudioSuite, "AudioSuite identifier", INT32_MIN, INT32_MAX, false,
         0},
        {AAX_eProperty_CanBypass, "can bypass", 0, 1, false, 0},
        {AAX_eProperty_UsesAnalysisPass, "uses the analysis pass", 0, 1, true, 1},
        {AAX_eProperty_RequiresAnalysisPass, "requires the analysis pass", 0, 1, true, 1},
        {AAX_eProperty_InputStemFormat, "input stem format", 1, 8, true, 1},
        {AAX_eProperty_OutputStemFormat, "output stem format", 1, 8, true, 1},
        {AAX_eProperty_RandomAccessInput, "random access to the input", 0, 1, false, 0},
    };
    for (const auto& [number, value] : properties)
    {
        const Known* found = nullptr;
        // The loop has no early exit: a match is kept while the remaining rows are compared, and
        // found stays null when no row has the number.
        for (const Known& k : known)
            found = k.number == number ? &k : found;
        if (found == nullptr)
        {
            result.fail("property " + std::to_string(number) + " (value " + std::to_string(value) +
                        ") is none this host knows, so it cannot be read");
            // The tests below dereference found, so an unknown number must leave this round here.
            continue;
        }
        // The range comes first, so a property gets at most one failure from this chain. An input
        // stem format of 9 is reported as outside 1 to 8, while 2 is within the range but reported
        // as not the 1 that is needed.
        if (value < found->low || value > found->high)
            result.fail("property " + std::to_string(number) + " (" + found->name + ") is " +
                        std::to_string(value) + ", outside " + std::to_string(found->low) + " to " +
                        std::to_string(found->high));
        else if (found->fixed && value != found->wanted)
            result.fail("property " + std::to_string(number) + " (" + found->name + ") is " +
                        std::to_string(value) +
                        "; an offline effect rendered one channel per "
                        "instance needs " +
                        std::to_string(found->wanted));
    }
    const auto input = properties.find(AAX_eProperty_InputStemFormat);
    const auto output = properties.find(AAX_eProperty_OutputStemFormat);
    // Both iterators must be tested against the end before their values are compared. The loop
    // above judged each format alone, and this compares the two with each other.
    if (input == properties.end() || output == properties.end())
        result.fail("the input or output stem format is not declared");
    else if (input->second != output->second)
        result.fail("the input stem format (" + std::to_string(input->second) +
                    ") and the output stem format (" + std::to_string(output->second) +
                    ") disagree");
    // The loop over the declared properties cannot notice an absent one, so the two analysis
    // properties are looked up by number. Their values were judged above.
    for (const int32_t number :
         {AAX_eProperty_UsesAnalysisPass, AAX_eProperty_RequiresAnalysisPass})
    {
        if (properties.count(number) == 0)
            result.fail("property " + std::to_string(number) +
                        " (the analysis pass) is not declared; the render needs it");
    }
}

// Judges the package, the effect and the entry points without making an instance. The effect's
// property list is gathered into the caller's map, which CheckParameterList later consults for the
// bypass promise. Failures are collected rather than ending the function, so one run can report
// several.
void CheckEffect(const PluginSession& session, CheckResult& result,
                 std::map<int32_t, int32_t>& properties)
{
    const PackageDescription& package = session.package();
    if (package.effects.size() != 1)
        result.fail("the package describes " + std::to_string(package.effects.size()) +
                    " effects; an AudioSuite plug-in of one effect describes one");
    if (package.manufacturer.empty() || package.packageNames.empty() || package.packageVersion < 1)
        result.fail("the package lacks its manufacturer name, package name or version");
    const EffectDescription& effect = session.effect();
    if (effect.effectID.empty())
        result.fail("the effect has no identifier");
    if (effect.names.empty())
        result.fail("the effect has no name");
    // Lengths may stay equal or shrink from one name to the next. Names of 12, 8 and 8 characters
    // pass, while 8 followed by 12 fails. The position in the message counts from one.
    for (size_t i = 0; i < effect.names.size(); ++i)
    {
        if (effect.names[i].empty())
            result.fail("the effect's name " + std::to_string(i + 1) + " is empty");
        else if (i > 0 && effect.names[i].size() > effect.names[i - 1].size())
            result.fail("the effect's names do not run from the longest to the shortest: \"" +
                        effect.names[i] + "\" follows \"" + effect.names[i - 1] + "\"");
    }
    if (effect.categories.empty())
        result.fail("the effect names no category");
    for (const auto& [number, value] : effect.properties)
    {
        // emplace leaves an existing key alone, so after a repeated property the first value is
        // the one that all later tests see.
        if (!properties.emplace(number, value).second)
            result.fail("property " + std::to_string(number) + " is set twice");
    }
    // A missing identifier and an unprintable one are told apart, because the value can be read
    // only once the lookup has succeeded.
    for (const int32_t number :
         {AAX_eProperty_ManufacturerID, AAX_eProperty_ProductID, AAX_eProperty_PlugInID_AudioSuite})
    {
        const auto found = properties.find(number);
        if (found == properties.end())
            result.fail("property " + std::to_string(number) + " (an identifier) is missing");
        else if (!PrintableFourCC(found->second))
            result.fail("property " + std::to_string(number) +
                        " is not a four-character code of printable characters");
    }
    // This has to follow the loop that fills the map, or each required property would look
    // undeclared.
    CheckProperties(properties, result);
    // Counts how often each procedure id occurs. Indexing with an id that the effect never gave
    // creates a zero, so a missing factory is reported as given 0 times and a doubled one as given
    // 2 times.
    std::map<uint32_t, int> factories;
    for (const auto& procedure : effect.procedures)
        ++factories[procedure.first];
    for (const uint32_t id : {static_cast<uint32_t>(kAAX_ProcPtrID_Create_EffectParameters),
                              static_cast<uint32_t>(kAAX_ProcPtrID_Create_HostProcessor),
                              static_cast<uint32_t>(kAAX_ProcPtrID_Create_EffectGUI)})
    {
        if (factories[id] != 1)
            result.fail("the factory with procedure id " + std::to_string(id) + " is given " +
                        std::to_string(factories[id]) + " times, not once");
    }

    const PluginEntryPoints& entry = session.entryPoints();
    // Starts as a non-null pointer, so the test for null below passes only if the plug-in itself
    // clears the output. A call that returned the right code but left the output alone would be
    // reported as giving an object.
    void* factory = &factory;
    const ACFRESULT classFactory =
        entry.getClassFactory(session.hostUnknown(), IID_IACFUnknown, IID_IACFUnknown, &factory);
    if (classFactory != AAX_ERROR_UNIMPLEMENTED || factory != nullptr)
        result.fail("ACFGetClassFactory answers " + std::to_string(classFactory) +
                    (factory != nullptr ? " and an object" : "") +
                    "; a plug-in without class factories answers -20009 and none");
    // The same device as for the class factory: the address is only a non-null filler that the
    // call must overwrite with null. It points at no real component and must never be
    // dereferenced.
    IACFUnknown* component = reinterpret_cast<IACFUnknown*>(&factory);
    const ACFRESULT registered =
        entry.registerComponent(session.hostUnknown(), IID_IACFUnknown, &component);
    if (registered != ACF_OK || component != nullptr)
        result.fail("ACFRegisterComponent answers " + std::to_string(registered) +
                    (component != nullptr ? " and a component" : "") +
                    "; a plug-in without components answers 0 and none");
    // Zero stands for no answer, so a call that reports success without writing a version fails as
    // well.
    uint64_t version = 0;
    if (entry.getSDKVersion(&version) != ACF_OK || version == 0)
        result.fail("ACFGetSDKVersion gives no version");
}

// Compares the listed parameters with what the instance's own model answers, then tests the bypass
// against both the list and the properties gathered by CheckEffect. An unreadable list ends the
// check, as everything after it depends on the entries.
void CheckParameterList(PluginInstance& instance, const std::map<int32_t, int32_t>& properties,
                        CheckResult& result)
{
    std::vector<ParameterInfo> list;
    std::string error;
    if (!instance.listParameters(list, error))
    {
        result.fail("the parameter list cannot be read: " + error);
        return;
    }
    result.figure("parameters", static_cast<double>(list.size()));
    // An empty list is a failure but not a reason to return: the loops below simply do nothing,
    // and the questions to the model are still asked.
    if (list.empty())
        result.fail("the effect has no parameters");
    AAX_IEffectParameters& model = instance.parameters();
    // Serves twice: a refused insertion reveals a duplicate identifier, and the filled set later
    // tells whether the master bypass is a listed parameter.
    std::set<std::string> seen;
    for (const ParameterInfo& info : list)
    {
        if (info.id.empty() || info.id.size() > 31)
            result.fail("parameter " + std::to_string(info.index) + " has the identifier \"" +
                        info.id + "\" (1 to 31 characters wanted)");
        if (!seen.insert(info.id).second)
            result.fail("the identifier \"" + info.id + "\" is given to two parameters");
        if (info.name.empty())
            result.fail("parameter \"" + info.id + "\" has no name");
        // The lookup must lead back to the place the list gave. The starting value of -1 shows up
        // in the message when the call fails without writing an index.
        int32_t index = -1;
        if (model.GetParameterIndex(info.id.c_str(), &index) != AAX_SUCCESS || index != info.index)
            result.fail("GetParameterIndex(\"" + info.id + "\") answers " + std::to_string(index) +
                        ", not its place " + std::to_string(info.index));
        if (info.steps < 2)
            result.fail("parameter \"" + info.id + "\" has " + std::to_string(info.steps) +
                        " steps; a host control needs at least 2");
    }
    AAX_CString outside;
    int32_t count = 0;
    model.GetNumberOfParameters(&count);
    // Indices run from 0 to count - 1, so count itself is the first invalid one. With 5
    // parameters, index 5 is asked for and must be refused.
    if (model.GetParameterIDFromIndex(count, &outside) == AAX_SUCCESS)
        result.fail("GetParameterIDFromIndex answers for the index past the last parameter");

    // "Can bypass" promises a master bypass parameter: a two-step switch of the list.
    AAX_CString bypass;
    // The identifier is looked up only when the model reported success. Naming a bypass is not
    // enough: it must also be among the listed identifiers.
    const bool hasBypass = model.GetMasterBypassParameter(&bypass) == AAX_SUCCESS &&
                           seen.count(bypass.StdString()) == 1;
    const auto canBypass = properties.find(AAX_eProperty_CanBypass);
    // An undeclared property counts as no promise, the same as a declared 0.
    const bool promised = canBypass != properties.end() && canBypass->second != 0;
    if (promised && !hasBypass)
        result.fail("the effect says it can bypass, but its master bypass \"" + bypass.StdString() +
                    "\" is not in the parameter list");
    // The shape of the bypass is judged whenever one exists, even if the effect does not promise
    // it. The list is searched again because the set holds only identifiers, not types or step
    // counts.
    if (hasBypass)
    {
        for (const ParameterInfo& info : list)
        {
            if (info.id == bypass.StdString() &&
                (info.type != AAX_eParameterType_Discrete || info.steps != 2))
                result.fail("the master bypass \"" + info.id +
                            "\" is not a discrete parameter of two steps");
        }
    }
}

} // namespace

// Opens the bundle, checks the description, then makes one instance and checks its parameters.
// Only a failed load or a failed instance ends the run early; a faulty description does not, so
// its failures and those of the parameter list can appear together.
void RunDescriptionCheck(CheckContext& context, CheckResult& result)
{
    std::string error;
    std::unique_ptr<PluginSession> session = PluginSession::open(context.pluginPath, error);
    if (session == nullptr)
    {
        result.fail("the bundle does not load: " + error);
        return;
    }
    // Filled by CheckEffect and read by CheckParameterList, which fixes the order of the two
    // calls.
    std::map<int32_t, int32_t> properties;
    CheckEffect(*session, result, properties);
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*session, 48000.0f, true, error);
    if (instance == nullptr)
    {
        result.fail("an instance cannot be made: " + error);
        return;
    }
    CheckParameterList(*instance, properties, result);
    // The instance was made from the session, so it is destroyed before the session is closed.
    // Left to the end of the scope, it would still exist during close.
    instance.reset();
    if (!session->close(error))
        result.fail(error);
}

} // namespace calvento::host::validate
