/*
 * Opens one instance with its editor, makes the user's choices in it, and gathers picture, saved
 * state and layout as pending outputs that a single commit puts in place. A failing step returns
 * its status before that commit. When a window is asked for, the offscreen editor is closed after
 * the commit, a real one is opened on the same instance, and the state is saved last.
 */
#include "host/editor/EditorCommand.h"

#include "host/editor/EditorSession.h"
#include "host/editor/EditorWindow.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"

#include <memory>

namespace calvento::host
{

int RunEditor(const EditorOptions& options, PluginSession& session, std::string& json,
              std::string& message)
{
    if (options.window && !EditorWindowsSupported())
    {
        message = "--window needs Windows (the editor opens in a real window only there)";
        return kExitUsage;
    }
    int status = kExitOk;
    const EditorSession::Instances instances{static_cast<float>(options.sampleRate), false, 1};
    std::unique_ptr<EditorSession> editor =
        EditorSession::open(session, instances, options.choices.stateFile, status, message);
    if (editor == nullptr)
        return status;
    status = editor->choose(options.choices, message);
    if (status != kExitOk)
        return status;

    // Layout, picture and saved state are moved into place together. With --window the state
    // is saved once the user has closed the window.
    const std::string layout = LayoutDescriptionJson(editor->editor().layout());
    OutputSet outputs;
    status = editor->addPicture(options.pngFile, outputs, message);
    if (status == kExitOk && !options.window)
        status = editor->addSavedState(options.saveStateFile, outputs, message);
    if (status != kExitOk)
        return status;
    // Lives until the function returns: the set is handed the object here and not its ownership,
    // and the commit comes after this branch.
    std::unique_ptr<OutputFile> layoutFile;
    if (options.layoutFile == "-")
    {
        json = layout;
    }
    else if (!options.layoutFile.empty())
    {
        layoutFile = std::make_unique<OutputFile>(options.layoutFile);
        if (!layoutFile->write(layout.data(), layout.size(), message))
            return kExitError;
        outputs.add(*layoutFile);
    }
    if (!outputs.commit(message))
        return kExitError;
    if (!options.window)
        return kExitOk;
    // Only the editor goes. The instance stays with the values chosen so far, and the window's
    // editor is opened on it.
    editor->closeEditor();
    if (!RunEditorWindow(session, editor->first(), message))
        return kExitError;
    if (!options.saveStateFile.empty() &&
        !editor->first().saveState(session, options.saveStateFile, message))
        return kExitError;
    return kExitOk;
}

} // namespace calvento::host
