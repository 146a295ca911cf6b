/*
 * Answers for a build without pictures: support is reported as false and writing fails with a
 * message.
 */
#include "host/editor/EditorPicture.h"

namespace calvento::host
{

bool EditorPicturesSupported()
{
    return false;
}

bool WriteEditorPicture(VSTGUI::IHostFrame&, const std::string&, std::string& error)
{
    error = "this build draws no pictures of the editor";
    return false;
}

} // namespace calvento::host
