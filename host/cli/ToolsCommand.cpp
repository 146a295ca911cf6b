// The `tools` command: what the companion offers, as the plug-in's editor shows it.
#include "host/cli/Commands.h"

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/EditorChoices.h"
#include "host/editor/EditorSession.h"
#include "host/output/JsonWriter.h"
#include "plugin/protocol/CompanionAddress.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace calvento::host
{

// Opens an editor on the session, reads tools, status and title from its layout and the band limit
// from its parameter, then writes the answer as JSON or plain text. Nothing is sent to the
// companion from here directly; the editor's view of it is the only source.
int RunTools(const ToolsOptions& options, PluginSession& session, std::string& text,
             std::string& message)
{
    // At the highest rate the editor takes, so that its band shows the companion's own limit.
    int opening = kExitOk;
    std::unique_ptr<EditorSession> opened = EditorSession::open(
        session, EditorSession::Instances{192000.0f, false, 1}, "", opening, message);
    // Without an editor there is nothing to read, so the status from opening is returned and text
    // stays untouched.
    if (opened == nullptr)
        return opening;
    PluginInstance* instance = &opened->first();
    PluginEditor* editor = &opened->editor();
    const LayoutDescription layout = editor->layout();
    const std::vector<ToolRow> rows = layout.toolRows();
    const bool answered = CompanionAnswered(layout);
    const EditorView* statusView = layout.statusLine();
    const std::string status = statusView != nullptr ? statusView->text : "";
    // The companion's version as the editor's title shows it: "Calvento DX (ver.1.0)".
    std::string version;
    // The prefix has 17 characters, so "Calvento DX (ver.1.0)" with its 21 leaves 21 - 17 - 1 = 3,
    // "1.0". A match cannot be empty, which makes back() valid. If several views match, the last
    // one wins; if none does, the version stays empty.
    for (const EditorView& view : layout.views)
    {
        const std::string prefix = "Calvento DX (ver.";
        if (view.hasText && view.text.compare(0, prefix.size(), prefix) == 0 &&
            view.text.back() == ')')
            version = view.text.substr(prefix.size(), view.text.size() - prefix.size() - 1);
    }
    double maxValue = 0.0;
    // The parameter holds a normalized value, which DecodeFrequency turns into hertz. It is
    // rounded to a whole number because --band takes whole hertz.
    instance->parameters().GetParameterNormalizedValue(kMaxFrequencyId, &maxValue);
    const long bandHigh = std::lround(DecodeFrequency(maxValue));

    if (options.json)
    {
        JsonWriter json;
        json.beginObject();
        json.key("companion").boolean(answered);
        json.key("port").number(kCompanionPort);
        json.key("status").string(status);
        // Version, tools and band appear only when the companion answered; otherwise the time
        // waited takes their place. Readers of the JSON must look at "companion" first.
        if (answered)
        {
            json.key("version").string(version);
            json.key("tools").beginArray();
            for (const ToolRow& row : rows)
            {
                json.beginObject();
                json.key("number").number(row.tool);
                json.key("name").string(row.name);
                json.key("presets").beginArray();
                // A tool without a menu still gets its "presets" array, left empty, so each tool
                // object has the same keys.
                if (row.menu != nullptr)
                    for (const std::string& entry : row.menu->entries)
                        json.string(entry);
                json.endArray();
                json.endObject();
            }
            json.endArray();
            json.key("band").beginObject();
            json.key("low").number(static_cast<int64_t>(0));
            json.key("high").number(static_cast<int64_t>(bandHigh));
            json.endObject();
        }
        else
        {
            // Keeps one decimal: 2.3456 becomes 23.456, then 23, then 2.3.
            json.key("waitedSeconds").number(std::round(editor->openSeconds() * 10.0) / 10.0);
        }
        json.endObject();
        text = json.text();
    }
    else if (answered)
    {
        text = "The companion application on localhost port " + std::to_string(kCompanionPort) +
               (version.empty() ? "" : " (version " + version + ")") + " offers " +
               std::to_string(rows.size()) + " tools\n(choose with --tool \"NAME=PRESET\"):\n";
        // A first pass finds the longest name so that the presets line up in one column. With a
        // longest name of 8, a name of 4 gets 6 blanks; as width is at least each name's size, the
        // unsigned subtraction below cannot wrap.
        size_t width = 0;
        for (const ToolRow& row : rows)
            width = std::max(width, row.name.size());
        for (const ToolRow& row : rows)
        {
            // Room for any 32-bit number: 11 characters with the sign, two blanks and the
            // terminator make 14.
            char head[16];
            std::snprintf(head, sizeof head, "%3d  ", row.tool);
            std::string presets;
            if (row.menu != nullptr)
                for (const std::string& entry : row.menu->entries)
                    presets += (presets.empty() ? "" : ", ") + entry;
            text += head + row.name + std::string(width + 2 - row.name.size(), ' ') +
                    (presets.empty() ? "(no presets)" : presets) + "\n";
        }
        text +=
            "Band (--band LOW:HIGH): 0 to " + std::to_string(bandHigh) +
            " Hz, at least 20 Hz wide;\na render refuses a band past half the file's sample rate "
            "(render --out-dir\nkeeps it within each file's own limit).\n"
            "The companion applies the tools in the order above, whatever the order of\n"
            "--tool, and processes every channel on its own.\n";
    }
    // Tested after the output is built, so that a caller asking for JSON still gets the status and
    // waiting time along with the error.
    if (!answered)
    {
        message = NoCompanionMessage(*editor);
        return kExitError;
    }
    return kExitOk;
}

} // namespace calvento::host
