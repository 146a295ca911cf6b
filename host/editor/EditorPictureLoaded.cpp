#include "host/editor/EditorPicture.h"
#include "host/editor/EditorPictureModule.h"

#include "platform/module/Module.h"
#include "platform/process/ProcessStart.h"

#include <memory>

namespace calvento::host
{
namespace
{

// The picture module's entry point, the module loaded on first use and never unloaded (Cairo
// and fontconfig keep state of their own until the program ends). Null with the reason when it
// cannot be loaded.
PictureModuleEntry LoadPictureModule(std::string& error)
{
    static struct
    {
        module::Module* library = nullptr;
        PictureModuleEntry entry = nullptr;
    } loaded;
    if (loaded.entry != nullptr)
        return loaded.entry;
    const std::string folder = process::OwnProgramFolder();
    // The folder ends in its separator.
    const std::string path = (folder.empty() ? std::string("./") : folder) + kPictureModuleName +
                             module::librarySuffix();
    std::string reason;
    std::unique_ptr<module::Module> library = module::load(path, reason);
    if (library == nullptr)
    {
        error = "cannot draw pictures: the picture module " + path +
                " (installed beside calvento-host) cannot be loaded: " + reason;
        return nullptr;
    }
    const auto entry = module::symbolAs<PictureModuleEntry>(*library, kPictureModuleEntry);
    if (entry == nullptr)
    {
        error = "cannot draw pictures: " + path + " is not calvento-host's picture module";
        return nullptr;
    }
    loaded.library = library.release();
    loaded.entry = entry;
    return entry;
}

} // namespace

bool EditorPicturesSupported()
{
    return true;
}

bool WriteEditorPicture(VSTGUI::IHostFrame& frame, const std::string& path, std::string& error)
{
    const PictureModuleEntry entry = LoadPictureModule(error);
    if (entry == nullptr)
        return false;
    char message[1024] = {};
    if (entry(&frame, path.c_str(), message, sizeof message) == 1)
        return true;
    error = message[0] != '\0' ? message : "cannot write the picture " + path;
    return false;
}

} // namespace calvento::host
