#include "platform/module/Module.h"

#include <dlfcn.h>

namespace calvento::module
{
namespace
{

class PosixModule final : public Module
{
public:
    PosixModule(void* handle, std::string path) : mHandle(handle), mPath(std::move(path)) {}
    ~PosixModule() override { dlclose(mHandle); }

    PosixModule(const PosixModule&) = delete;
    PosixModule& operator=(const PosixModule&) = delete;

    void* symbol(const char* name) const override { return dlsym(mHandle, name); }
    const std::string& path() const override { return mPath; }

private:
    void* mHandle;
    std::string mPath;
};

} // namespace

std::unique_ptr<Module> load(const std::string& path, std::string& error)
{
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace, as a host does;
    // RTLD_NOW reports unresolved symbols here rather than at the first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return nullptr;
    }
    return std::make_unique<PosixModule>(handle, path);
}

const char* librarySuffix()
{
    return ".so";
}

} // namespace calvento::module
