/*
 * Finds a numbered PNG file relative to the module's own location and reads it whole.
 */
#include "platform/vstgui/ModuleResource.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

namespace VSTGUI
{

std::string moduleResourcePath(int32 id)
{
    Dl_info info{};
    // Looking up the address of a function in this code yields the file that contains it, which
    // inside a plug-in is the library and not the host program.
    if (dladdr(reinterpret_cast<void*>(&moduleResourcePath), &info) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    std::string module = info.dli_fname;
    const std::string::size_type slash = module.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : module.substr(0, slash);
    // A module at /a/Contents/x86_64-linux/p.so and id 5 give
    // /a/Contents/x86_64-linux/../Resources/5.png.
    return folder + "/../Resources/" + std::to_string(id) + ".png";
}

bool loadModuleResource(int32 id, std::vector<uint8_t>& bytes)
{
    const std::string path = moduleResourcePath(id);
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace VSTGUI
