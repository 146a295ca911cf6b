#pragma once

// One editor session, as every command that chooses its settings through the plug-in's
// editor holds it: the instances the command works with (one, or one per channel, alive
// together as in a multi-mono insert), each with the saved state; the editor opened on the
// first; the user's choices made through the editor's controls; and at the end what the
// editor shows, with the saved state and the picture written beside the command's own
// outputs, to be moved into place together with them. The editor, tools, render and
// render --out-dir commands all go through it.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/EditorChoices.h"
#include "host/editor/PluginEditor.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"

#include <memory>
#include <string>
#include <vector>

namespace calvento::host
{

// Every parameter of `from` set on `to`.
void CopyValues(PluginInstance& from, PluginInstance& to);

// The editor's status line as the user sees it.
struct ShownStatus
{
    bool shown = false;
    std::string text;
    VSTGUI::CColor colour;
};

class EditorSession
{
public:
    struct Instances
    {
        float sampleRate = 48000.0f;
        bool offline = false; // instances of an offline (AudioSuite) render
        int count = 1;
    };

    // The instances, each with the saved state of `stateFile` (when given), and the editor
    // opened on the first. Null with the exit status in `status` and a message otherwise.
    static std::unique_ptr<EditorSession> open(PluginSession& session, const Instances& instances,
                                               const std::string& stateFile, int& status,
                                               std::string& message);

    // The editor closes before the instances are released.
    ~EditorSession();

    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    PluginInstance& first() { return *mInstances.front(); }
    std::vector<std::unique_ptr<PluginInstance>>& instances() { return mInstances; }
    PluginEditor& editor() { return *mEditor; }

    // --tool and --band through the editor; the first instance's values onto the others, as
    // the instances of a multi-mono insert move together; --set on every instance; then the
    // events. kExitOk, or kExitUsage / kExitError with a message.
    int choose(const EditorChoices& choices, std::string& message);

    // A switched-on tool that the process request cannot list (it lists tools 1 to "NTools",
    // and tool 1 when that is 0, as after a failed parameters query), or whose stored preset
    // the editor's menu does not offer, would give a render that is not what was asked for,
    // whatever switched the tool on: the saved state, --set, --tool. kExitError with a message
    // naming the tools and quoting the status line (also put into `status`) when the first
    // instance has such a tool on; kExitOk otherwise.
    int refuseUnrenderable(ShownStatus& status, std::string& message);

    // After one more timer call, as the user sees the editor once the work is over.
    ShownStatus status();

    // --save-state (the first instance's values) and --png (the editor as shown) written
    // under temporary names and added to `outputs` (which keeps them), to be committed with
    // the caller's own outputs; nothing for an empty path. kExitOk, or kExitError with a message
    // naming the final path. Where this build draws no pictures, standard error says so and no
    // picture is added.
    int addSavedState(const std::string& path, OutputSet& outputs, std::string& message);
    int addPicture(const std::string& path, OutputSet& outputs, std::string& message);

    // Closes the editor; the instances stay.
    void closeEditor() { mEditor.reset(); }

private:
    explicit EditorSession(PluginSession& session) : mSession(session) {}

    PluginSession& mSession;
    std::vector<std::unique_ptr<PluginInstance>> mInstances;
    std::unique_ptr<PluginEditor> mEditor;
};

} // namespace calvento::host
