#include "host/editor/EditorCommand.h"

#include "host/editor/EditorSession.h"
#include "host/editor/EditorWindow.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"

#include <memory>

namespace calvento::host
{

int RunEditor(const CommandLine& line, PluginSession& session, std::string& json,
              std::string& message)
{
    if (line.window && !EditorWindowsSupported())
    {
        message = "--window needs Windows (the editor opens in a real window only there)";
        return kExitUsage;
    }
    for (const std::string* path : {&line.layoutFile, &line.pngFile, &line.saveStateFile})
    {
        if (!path->empty() && *path != "-" && !CheckOutputPlace(*path, message))
            return kExitError;
    }
    int status = kExitOk;
    const EditorSession::Instances instances{static_cast<float>(line.sampleRate), false, 1};
    std::unique_ptr<EditorSession> editor =
        EditorSession::open(session, instances, line.stateFile, status, message);
    if (editor == nullptr)
        return status;
    status = editor->choose(EditorChoicesOf(line), message);
    if (status != kExitOk)
        return status;

    // Layout, picture and saved state are moved into place together. With --window the state
    // is saved once the user has closed the window.
    const std::string layout = LayoutDescriptionJson(editor->editor().layout());
    OutputSet outputs;
    status = editor->addPicture(line.pngFile, outputs, message);
    if (status == kExitOk && !line.window)
        status = editor->addSavedState(line.saveStateFile, outputs, message);
    if (status != kExitOk)
        return status;
    std::unique_ptr<OutputFile> layoutFile;
    if (line.layoutFile == "-")
    {
        json = layout;
    }
    else if (!line.layoutFile.empty())
    {
        layoutFile = std::make_unique<OutputFile>(line.layoutFile);
        if (!layoutFile->write(layout.data(), layout.size(), message))
            return kExitError;
        outputs.add(*layoutFile);
    }
    if (!outputs.commit(message))
        return kExitError;
    if (!line.window)
        return kExitOk;
    editor->closeEditor();
    if (!RunEditorWindow(session, editor->first(), message))
        return kExitError;
    if (!line.saveStateFile.empty() &&
        !editor->first().saveState(session, line.saveStateFile, message))
        return kExitError;
    return kExitOk;
}

} // namespace calvento::host
