/*
 * Builds the JSON that tells a user about the plug-in's effect description, the parameters of a
 * new instance and the contents of a saved chunk record, and hands it back as text without
 * printing it. The first two work from an open plug-in session, while the record is read from its
 * file alone. Parameters and records share one step that turns an identifier and its normalized
 * value into a sentence. Those two also return an exit code, and they replace the caller's JSON
 * only on success; a failure leaves it as it was. No state is kept between calls.
 */
#include "host/cli/Commands.h"

#include "host/driver/ChunkRecord.h"
#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/ChoiceNames.h"
#include "host/output/JsonWriter.h"
#include "platform/aax/AAX_CChunkValueList.h"
#include "platform/aax/AAX_Properties.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace calvento::host
{
namespace
{

// Sample rate of the instance that `params` reads; the parameters do not depend on it.
constexpr float kParamsSampleRate = 48000.0f;

// These values pack four characters into 32 bits, so DescribeJson writes them as text; as plain
// numbers they would be unreadable.
bool IsFourCharacterProperty(int32_t number)
{
    return number == AAX_eProperty_ManufacturerID || number == AAX_eProperty_ProductID ||
           number == AAX_eProperty_PlugInID_AudioSuite;
}

// An identifier without a case still gets a word, so DescribeJson can list each procedure, with
// its number beside it.
const char* FactoryKind(uint32_t procedureID)
{
    switch (procedureID)
    {
    case kAAX_ProcPtrID_Create_EffectParameters:
        return "effect parameters";
    case kAAX_ProcPtrID_Create_EffectGUI:
        return "effect GUI";
    case kAAX_ProcPtrID_Create_HostProcessor:
        return "host processor";
    default:
        return "unknown";
    }
}

const char* TypeName(int32_t type)
{
    switch (type)
    {
    case AAX_eParameterType_Discrete:
        return "discrete";
    case AAX_eParameterType_Continuous:
        return "continuous";
    default:
        return "unknown";
    }
}

std::string Hex64(uint64_t value)
{
    // The text needs 19 bytes: "0x", 16 digits and the terminator. The leading zeros are kept, so
    // each value has the same width.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

// The tool number of "Par<n>" or "Men<n>" (1 to 20); 0 for other identifiers.
int ToolNumber(const std::string& id, const char* prefix)
{
    // The prefix must have three characters, as just that many are compared. A length of 4 or 5
    // leaves room for one or two digits, as in "Par7" or "Par20".
    if (id.compare(0, 3, prefix) != 0 || id.size() < 4 || id.size() > 5)
        return 0;
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        // Comparing with the generated identifiers, instead of reading the digits, accepts exactly
        // the spellings those two functions produce. Tools count from 1, which leaves 0 free to
        // mean no match and lets callers test the result as a condition.
        if (id == (prefix[0] == 'P' ? ToolSwitchId(tool) : ToolPresetId(tool)))
            return tool;
    }
    return 0;
}

// An entry point's result as its constant's name; the number in hexadecimal for others.
std::string ResultName(ACFRESULT result)
{
    if (result == ACF_OK)
        return "ACF_OK";
    if (result == ACF_E_NOINTERFACE)
        return "ACF_E_NOINTERFACE";
    if (result == ACF_E_UNEXPECTED)
        return "ACF_E_UNEXPECTED";
    switch (result)
    {
    case AAX_ERROR_INVALID_PARAMETER_ID:
        return "AAX_ERROR_INVALID_PARAMETER_ID";
    case AAX_ERROR_NULL_OBJECT:
        return "AAX_ERROR_NULL_OBJECT";
    case AAX_ERROR_UNIMPLEMENTED:
        return "AAX_ERROR_UNIMPLEMENTED";
    default:
        break;
    }
    char text[16];
    // The cast gives %X the unsigned type it expects, so a negative result prints as its
    // eight-digit bit pattern.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

} // namespace

// Goes by the identifier and expects the normalized value. An unknown identifier gives an empty
// text, which ParamsJson writes as it is and StateShowJson takes as a sign to leave the entry out.
std::string ParameterMeaning(const std::string& id, double value)
{
    // A switch is stored as a number, so the middle decides: 0.5 itself counts as on.
    const bool on = value >= 0.5;
    if (int tool = ToolNumber(id, "Par"))
        return "tool " + std::to_string(tool) + (on ? " on" : " off");
    if (int tool = ToolNumber(id, "Men"))
    {
        // Presets count from 0 but menu entries from 1, so a value that decodes to 1 reads "preset
        // 1 (entry 2 of its menu)".
        const int preset = DecodeWholeNumber(value);
        return "tool " + std::to_string(tool) + " preset " + std::to_string(preset) + " (entry " +
               std::to_string(preset + 1) + " of its menu)";
    }
    if (id == kBandSwitchId)
        return on ? "band on: the tools process the band alone" : "band off: the whole signal";
    if (id == kMinFrequencyId || id == kMaxFrequencyId)
    {
        char hertz[32];
        // std::round takes halves away from zero, whereas %.0f alone would usually take them to
        // the even neighbour: 250.5 prints as 251 and not 250.
        std::snprintf(hertz, sizeof hertz, "%.0f Hz", std::round(DecodeFrequency(value)));
        return std::string(id == kMinFrequencyId ? "band from " : "band up to ") + hertz;
    }
    if (id == kToolCountId)
        return "the companion offered " + std::to_string(DecodeWholeNumber(value)) +
               " tools when the editor last asked (NTools: the editor shows that many rows)";
    if (id == kStatusId)
    {
        const int code = DecodeWholeNumber(value);
        return "last render status " + std::to_string(code) + ": " + DescribeLinkStatus(code) +
               " (Comm: the plug-in's link to the companion)";
    }
    if (id == "MasterBypassID")
        return on ? "bypassed" : "not bypassed";
    return "";
}

// Has no failure result of its own: what the entry points answer, errors included, becomes part of
// the JSON.
std::string DescribeJson(const PluginSession& session)
{
    const PackageDescription& package = session.package();
    const EffectDescription& effect = session.effect();
    const PluginEntryPoints& entry = session.entryPoints();

    JsonWriter json;
    json.beginObject();
    json.key("effectID").string(effect.effectID);
    json.key("names").beginArray();
    for (const std::string& name : effect.names)
    {
        json.string(name);
    }
    json.endArray();
    uint32_t category = 0;
    for (uint32_t bits : effect.categories)
    {
        // The effect may list several categories, each a set of bits, and they are merged into one
        // number: 1 and 4 give 5.
        category |= bits;
    }
    json.key("category").number(static_cast<int64_t>(category));
    json.key("properties").beginArray();
    for (const auto& [number, value] : effect.properties)
    {
        json.beginObject();
        json.key("number").number(number);
        if (IsFourCharacterProperty(number))
        {
            json.key("value").string(FourCCText(static_cast<uint32_t>(value)));
        }
        else
        {
            json.key("value").number(value);
        }
        json.endObject();
    }
    json.endArray();
    json.key("factories").beginArray();
    for (const auto& procedure : effect.procedures)
    {
        json.beginObject();
        json.key("procedureID").number(static_cast<int64_t>(procedure.first));
        json.key("creates").string(FactoryKind(procedure.first));
        json.endObject();
    }
    json.endArray();
    json.key("package").beginObject();
    json.key("manufacturer").string(package.manufacturer);
    json.key("names").beginArray();
    for (const std::string& name : package.packageNames)
    {
        json.string(name);
    }
    json.endArray();
    json.key("version").number(static_cast<int64_t>(package.packageVersion));
    json.endObject();

    // What the other entry points answer this host.
    uint64_t sdkVersion = 0;
    const ACFRESULT versionResult = entry.getSDKVersion(&sdkVersion);
    void* factory = nullptr;
    const ACFRESULT factoryResult =
        entry.getClassFactory(session.hostUnknown(), IID_IACFUnknown, IID_IACFUnknown, &factory);
    IACFUnknown* component = nullptr;
    const ACFRESULT componentResult =
        entry.registerComponent(session.hostUnknown(), IID_IACFUnknown, &component);
    json.key("entryPoints").beginObject();
    // A failed call gives an empty text, so that the zero set beforehand is not shown as a
    // version.
    json.key("sdkVersion").string(versionResult == ACF_OK ? Hex64(sdkVersion) : "");
    json.key("getClassFactory").number(factoryResult);
    json.key("getClassFactoryResult").string(ResultName(factoryResult));
    json.key("registerComponent").number(componentResult);
    json.key("registerComponentResult").string(ResultName(componentResult));
    json.key("canUnloadNow").number(session.liveObjects());
    json.endObject();
    json.endObject();
    return json.text();
}

// Either failure, in creating the instance or in listing its parameters, returns kExitError and
// leaves the reason to the call that was given message.
int ParamsJson(const PluginSession& session, std::string& json, std::string& message)
{
    auto instance = PluginInstance::create(session, kParamsSampleRate, false, message);
    if (instance == nullptr)
    {
        return kExitError;
    }
    std::vector<ParameterInfo> list;
    if (!instance->listParameters(list, message))
    {
        return kExitError;
    }
    JsonWriter writer;
    writer.beginArray();
    for (const ParameterInfo& info : list)
    {
        writer.beginObject();
        writer.key("index").number(info.index);
        writer.key("identifier").string(info.id);
        writer.key("name").string(info.name);
        writer.key("default").singleNumber(static_cast<float>(info.defaultValue));
        writer.key("steps").number(info.steps);
        writer.key("type").number(info.type);
        writer.key("typeName").string(TypeName(info.type));
        writer.key("value").singleNumber(static_cast<float>(info.value));
        writer.key("display").string(info.display);
        // The sentence is worked out from the full double, not from the float written under
        // "value".
        writer.key("meaning").string(ParameterMeaning(info.id, info.value));
        writer.endObject();
    }
    writer.endArray();
    json = writer.text();
    return kExitOk;
}

// A null names leaves out the "choices" part; the rest of the output is the same.
int StateShowJson(const std::string& path, std::string& json, std::string& message,
                  const LayoutDescription* names)
{
    ChunkRecord record;
    if (!record.load(path, message))
    {
        return kExitError;
    }
    AAX_CChunkValueList list;
    // The values begin right after the fixed header, so the header size is added to the start, and
    // dataSize() gives the length of what follows it.
    if (!list.Read(record.bytes() + kAAX_ChunkHeaderSize, record.dataSize()))
    {
        message = "out of memory";
        return kExitError;
    }
    JsonWriter writer;
    writer.beginObject();
    writer.key("chunkID").string(FourCCText(record.field(kAAX_ChunkIDOffset)));
    writer.key("name").string(record.name());
    writer.key("version").number(record.version());
    writer.key("dataSize").number(record.dataSize());
    writer.key("manufacturerID").string(FourCCText(record.field(kChunkManufacturerOffset)));
    writer.key("productID").string(FourCCText(record.field(kChunkProductOffset)));
    writer.key("plugInID").string(FourCCText(record.field(kChunkPlugInOffset)));
    writer.key("values").beginObject();
    // Keeps the keys of the JSON object unique, as readers differ in what they do with a repeated
    // one.
    std::set<std::string> seen;
    for (size_t i = 0; i < list.Count(); ++i)
    {
        const AAX_CChunkValueList::Entry& entry = list.At(i);
        if (!seen.insert(entry.name).second)
        {
            continue; // a repeated name: the first entry is the one a restore finds first
        }
        writer.key(entry.name);
        // The first character of the tag tells which member of the entry holds the value. A tag
        // without a case is written as null, so its name still shows up.
        switch (entry.tag[0])
        {
        case 'd':
            // A double that survives the trip through float is written as a single: 0.5 does,
            // while 0.1 comes back as about 0.1000000015 and is written in full.
            if (static_cast<double>(static_cast<float>(entry.doubleValue)) == entry.doubleValue)
                writer.singleNumber(static_cast<float>(entry.doubleValue));
            else
                writer.number(entry.doubleValue);
            break;
        case 'f':
            writer.singleNumber(entry.floatValue);
            break;
        case 'l':
        case 's':
            writer.number(entry.intValue);
            break;
        case 'r':
            writer.string(entry.text);
            break;
        default:
            writer.null();
            break;
        }
    }
    writer.endObject();
    // The same values as a person reads them.
    writer.key("meanings").beginObject();
    // Without this, the names from the first pass would all count as repeats and no meaning would
    // be written.
    seen.clear();
    for (size_t i = 0; i < list.Count(); ++i)
    {
        const AAX_CChunkValueList::Entry& entry = list.At(i);
        if (!seen.insert(entry.name).second)
            continue;
        // NaN marks an entry that holds no floating-point value, so integers and texts get no
        // meaning; a stored NaN is passed over in the same way.
        const double value = entry.tag[0] == 'd'   ? entry.doubleValue
                             : entry.tag[0] == 'f' ? entry.floatValue
                                                   : std::nan("");
        const std::string meaning = std::isnan(value) ? "" : ParameterMeaning(entry.name, value);
        if (!meaning.empty())
            writer.key(entry.name).string(meaning);
    }
    writer.endObject();
    if (names != nullptr)
    {
        // What a render with this state asks for, by name.
        const auto value = [&list](const std::string& id)
        {
            // Stops at the first entry with the name, in line with the lists above. A missing
            // name, or one with another kind of value, reads as 0.
            for (size_t i = 0; i < list.Count(); ++i)
            {
                const AAX_CChunkValueList::Entry& entry = list.At(i);
                if (entry.name == id)
                    return entry.tag[0] == 'd'   ? entry.doubleValue
                           : entry.tag[0] == 'f' ? static_cast<double>(entry.floatValue)
                                                 : 0.0;
            }
            return 0.0;
        };
        // A description without tool rows has no names to offer, so it is handled like none:
        // "named" is false and ChoicesOf gets a null pointer.
        const bool named = !names->toolRows().empty();
        writer.key("choices").beginObject();
        writer.key("named").boolean(named);
        // The band as stored: the request's reading of it depends on the file's rate.
        WriteChoicesJson(writer, ChoicesOf(value, named ? names : nullptr, 0.0f));
        writer.endObject();
    }
    writer.endObject();
    json = writer.text();
    return kExitOk;
}

} // namespace calvento::host
