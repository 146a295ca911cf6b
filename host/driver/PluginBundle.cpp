/*
 * Turns a path into a loaded plug-in library with all its entry points resolved. A folder is first
 * mapped to the library inside it for this platform, while a file is taken as it is; then the
 * module is loaded and each export looked up by name. A failure on the way returns null with a
 * message, and a bundle that is only partly filled is destroyed rather than handed out.
 */
#include "host/driver/PluginBundle.h"

#include "platform/process/ProcessStart.h"

#include <filesystem>
#include <system_error>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

constexpr const char* kBundleSuffix = ".aaxplugin";
constexpr const char* kDefaultBundle = "Calvento.aaxplugin";

template <typename Function>
bool Find(const module::Module& library, const char* name, Function& function, std::string& error)
{
    // The pointer type is deduced from the field passed in, so each name must be paired with the
    // field of the matching signature.
    function = module::symbolAs<Function>(library, name);
    if (function == nullptr)
    {
        error = library.path() + " does not export " + name;
        return false;
    }
    return true;
}

// The library inside a bundle folder: Contents/<platform>/<name>.
std::string LibraryInBundle(const fs::path& bundle, std::string& error)
{
    std::string name = bundle.filename().string();
    // A path that ends in a separator has an empty file name: for X.aaxplugin/ the name comes from
    // the parent path, X.aaxplugin.
    if (name.empty())
    {
        name = bundle.parent_path().filename().string();
    }
    // Only a suffix at the very end is cut: Calvento.aaxplugin becomes Calvento, while
    // A.aaxplugin.old keeps its whole name.
    const size_t suffix = name.rfind(kBundleSuffix);
    if (suffix != std::string::npos &&
        suffix + std::char_traits<char>::length(kBundleSuffix) == name.size())
    {
        name.erase(suffix);
    }
    const fs::path library = bundle / "Contents" / BundlePlatformFolder() / BundleLibraryName(name);
    std::error_code code;
    // The error_code overload does not throw, so a path that cannot be examined counts as not
    // found.
    if (!fs::is_regular_file(library, code))
    {
        error = "no plug-in library in the bundle " + bundle.string() + " (looked for " +
                library.string() + ")";
        return std::string();
    }
    return library.string();
}

} // namespace

const char* BundlePlatformFolder()
{
#ifdef _WIN32
    return "x64";
#else
    return "x86_64-linux";
#endif
}

std::string BundleLibraryName(const std::string& name)
{
#ifdef _WIN32
    // Here the library has the same name as its bundle folder: Calvento gives Calvento.aaxplugin,
    // and Calvento.so on the other platform.
    return name + kBundleSuffix;
#else
    return name + ".so";
#endif
}

std::string PluginBundle::defaultPath()
{
    const std::string folder = process::OwnProgramFolder();
    if (folder.empty())
    {
        return std::string();
    }
    return (fs::path(folder) / kDefaultBundle).string();
}

std::unique_ptr<PluginBundle> PluginBundle::load(const std::string& path, std::string& error)
{
    std::error_code code;
    // Makes a relative path absolute against the current folder, so the checks and the load below
    // use one full path.
    const fs::path given = fs::absolute(fs::path(path), code);
    if (code || !fs::exists(given, code))
    {
        error = "no plug-in at " + path;
        return nullptr;
    }
    std::string library = given.string();
    if (fs::is_directory(given, code))
    {
        library = LibraryInBundle(given, error);
        if (library.empty())
        {
            return nullptr;
        }
    }

    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<PluginBundle> bundle(new PluginBundle());
    std::string why;
    bundle->mModule = module::load(library, why);
    if (bundle->mModule == nullptr)
    {
        error = "cannot load " + library + ": " + why;
        return nullptr;
    }
    const module::Module& module = *bundle->mModule;
    PluginEntryPoints& entry = bundle->mEntryPoints;
    // The chain stops at the first missing export, so `error` names that one.
    if (!Find(module, "ACFRegisterPlugin", entry.registerPlugin, error) ||
        !Find(module, "ACFRegisterComponent", entry.registerComponent, error) ||
        !Find(module, "ACFGetClassFactory", entry.getClassFactory, error) ||
        !Find(module, "ACFCanUnloadNow", entry.canUnloadNow, error) ||
        !Find(module, "ACFStartup", entry.startup, error) ||
        !Find(module, "ACFShutdown", entry.shutdown, error) ||
        !Find(module, "ACFGetSDKVersion", entry.getSDKVersion, error))
    {
        return nullptr;
    }
    return bundle;
}

} // namespace calvento::host
