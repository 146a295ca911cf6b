/*
 * Carries out one parsed command and turns what the plug-in or a chunk file reports into JSON
 * text. RunCommand picks the path: showing a state reads only the chunk file, while the other
 * commands go through an open PluginSession. The JSON builders write nothing to standard output
 * themselves; they hand back a string, and RunCommand prints it once the command has succeeded and
 * the session has closed. Errors travel the other way, as an exit status plus a message that the
 * caller supplies.
 */
#include "host/Commands.h"

#include "host/driver/ChunkRecord.h"
#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/EditorCommand.h"
#include "host/output/HostSystem.h"
#include "host/output/JsonWriter.h"
#include "host/output/OutputPaths.h"
#include "host/render/BatchRender.h"
#include "host/render/OfflineRender.h"
#include "platform/aax/AAX_CChunkValueList.h"
#include "platform/aax/AAX_Properties.h"

#include <cinttypes>
#include <cstdio>
#include <set>

namespace calvento::host
{
namespace
{

// Sample rate of the instance that `params` reads; the parameters do not depend on it.
constexpr float kParamsSampleRate = 48000.0f;

// Picks the properties whose 32-bit value DescribeJson writes as four-character text; the rest are
// written as plain numbers.
bool IsFourCharacterProperty(int32_t number)
{
    return number == AAX_eProperty_ManufacturerID || number == AAX_eProperty_ProductID ||
           number == AAX_eProperty_PlugInID_AudioSuite;
}

// DescribeJson writes the numeric ID beside this text, so a procedure that falls to "unknown" can
// still be identified.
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

// Pads to 16 upper-case digits, so 0x1A becomes 0x000000000000001A. That takes 18 characters and a
// terminator, which fits the 24-byte buffer.
std::string Hex64(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

// A path given on the command line wins over the default. The result can still be empty, which
// RunCommand checks before opening a session.
std::string PluginPath(const CommandLine& line)
{
    return line.pluginPath.empty() ? PluginBundle::defaultPath() : line.pluginPath;
}

// Writes by length, so the text goes out whole even if it holds a null character, and adds no line
// end. The flush pushes it out before the command goes on.
void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

std::string DescribeJson(const PluginSession& session)
{
    const hostkit::PackageDescription& package = session.package();
    const hostkit::EffectDescription& effect = session.effect();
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
    // The effect's categories are bit masks, merged here into one number: 0x1 and 0x4 give 5.
    uint32_t category = 0;
    for (uint32_t bits : effect.categories)
    {
        category |= bits;
    }
    // Widening to 64 bits keeps a mask with its top bit set positive: 0x80000000 is written as
    // 2147483648.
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
    // Result codes from these calls are data for the report, not errors: DescribeJson has no
    // failure path, so a refusal by the plug-in shows up as a number in the JSON.
    const ACFRESULT versionResult = entry.getSDKVersion(&sdkVersion);
    void* factory = nullptr;
    const ACFRESULT factoryResult =
        entry.getClassFactory(session.hostUnknown(), IID_IACFUnknown, IID_IACFUnknown, &factory);
    IACFUnknown* component = nullptr;
    const ACFRESULT componentResult =
        entry.registerComponent(session.hostUnknown(), IID_IACFUnknown, &component);
    json.key("entryPoints").beginObject();
    // A failed call gives an empty string, which keeps it distinct from a plug-in that really
    // answers version zero.
    json.key("sdkVersion").string(versionResult == ACF_OK ? Hex64(sdkVersion) : "");
    json.key("getClassFactory").number(factoryResult);
    json.key("registerComponent").number(componentResult);
    json.key("canUnloadNow").number(session.liveObjects());
    json.endObject();
    json.endObject();
    return json.text();
}

// Reads the parameters from a live instance created just for this call. `json` is assigned only at
// the end, so on failure it keeps its old content and `message` is what the caller should look at.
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
        writer.endObject();
    }
    writer.endArray();
    json = writer.text();
    return kExitOk;
}

// Needs no plug-in: the header fields come from the record and the values from parsing the data
// behind the header. `json` is set only on success.
int StateShowJson(const std::string& path, std::string& json, std::string& message)
{
    ChunkRecord record;
    if (!record.load(path, message))
    {
        return kExitError;
    }
    AAX_CChunkValueList list;
    // The value list starts right after the chunk header, so the pointer skips the header and the
    // length passed is that of the data alone.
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
    std::set<std::string> seen;
    for (size_t i = 0; i < list.Count(); ++i)
    {
        const AAX_CChunkValueList::Entry& entry = list.At(i);
        // insert() reports false for a name already written. This must come before the key is
        // written, or the object would hold the same key twice. Entries gain=1, mix=2, gain=3 are
        // shown as gain 1 and mix 2.
        if (!seen.insert(entry.name).second)
        {
            continue; // a repeated name: the first entry is the one a restore finds first
        }
        writer.key(entry.name);
        // The first character of the tag decides which member of the entry is written. An
        // unrecognised tag gets null, since the key is already out and needs a value.
        switch (entry.tag[0])
        {
        case 'd':
            // A double that survives the trip through float is written as a single. 0.5 does; 0.1
            // does not, because its nearest float is about 0.1000000015, so it is written as a
            // double.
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
    writer.endObject();
    json = writer.text();
    return kExitOk;
}

int RunCommand(const CommandLine& line, std::string& message)
{
    if (line.command == Command::StateShow)
    {
        std::string json;
        const int status = StateShowJson(line.chunkFile, json, message);
        if (status == kExitOk)
        {
            Print(json);
        }
        return status;
    }

    // These commands have their files checked before the plug-in is loaded, so a bad path ends the
    // run early with the status of that check.
    if (line.command == Command::Render || line.command == Command::Editor)
    {
        const int checked = CheckCommandFiles(CommandFiles(line), message);
        if (checked != kExitOk)
        {
            return checked;
        }
    }

    const std::string path = PluginPath(line);
    if (path.empty())
    {
        message = "cannot tell where this program is; name the plug-in with --plugin PATH";
        return kExitError;
    }
    std::unique_ptr<PluginSession> session = PluginSession::open(path, message);
    if (session == nullptr)
    {
        return kExitError;
    }

    int status = kExitOk;
    std::string json;
    switch (line.command)
    {
    case Command::Describe:
        json = DescribeJson(*session);
        break;
    case Command::Params:
        status = ParamsJson(*session, json, message);
        break;
    case Command::Render:
    {
        // A batch prints its summary here, whatever its status and before the session closes.
        // `json` stays empty, so the print at the end is skipped.
        if (!line.outDir.empty())
        {
            std::string summary;
            status = RunBatchRender(line, *session, StderrIsTerminal(), summary, message);
            Print(summary);
            break;
        }
        RenderReport report;
        status = RunRender(line, *session, StderrIsTerminal(), report, message);
        break;
    }
    case Command::Editor:
        status = RunEditor(line, *session, json, message);
        break;
    default:
        break;
    }

    std::string closing;
    // close() stands first in the condition so that it runs even after a failed command. Its own
    // failure changes the status and message only if the command had succeeded; otherwise the
    // earlier error is kept.
    if (!session->close(closing) && status == kExitOk)
    {
        message = closing;
        status = kExitError;
    }
    // Printing waits until the session has closed, so a failure there leaves none of this JSON on
    // standard output.
    if (status == kExitOk && !json.empty())
    {
        Print(json);
    }
    return status;
}

} // namespace calvento::host
