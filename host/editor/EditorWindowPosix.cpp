/*
 * Answers for builds without real editor windows: support is reported as false, and both window
 * functions fail at once with a message, leaving session and instance untouched.
 */
#include "host/editor/EditorWindow.h"

namespace calvento::host
{

bool EditorWindowsSupported()
{
    return false;
}

bool RunEditorWindow(const PluginSession&, PluginInstance&, std::string& error)
{
    error = "--window needs Windows (the editor opens in a real window only there)";
    return false;
}

bool WriteEditorWindowPicture(const PluginSession&, PluginInstance&, const std::string&,
                              std::string& error)
{
    error = "pictures of a real editor window need Windows";
    return false;
}

} // namespace calvento::host
