#include "platform/module/Module.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace calvento::module
{
namespace
{

class WinModule final : public Module
{
public:
    WinModule(HMODULE handle, std::string path) : mHandle(handle), mPath(std::move(path)) {}
    ~WinModule() override { FreeLibrary(mHandle); }

    WinModule(const WinModule&) = delete;
    WinModule& operator=(const WinModule&) = delete;

    void* symbol(const char* name) const override
    {
        return reinterpret_cast<void*>(GetProcAddress(mHandle, name));
    }
    const std::string& path() const override { return mPath; }

private:
    HMODULE mHandle;
    std::string mPath;
};

std::string SystemMessage(DWORD code)
{
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.'))
    {
        text[--length] = '\0';
    }
    // Messages about a file name it as an insert ("%1 is not a valid Win32 application"), left
    // as written since inserts are ignored; the caller has named the file already.
    std::string message(text, length);
    for (size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1", at))
        message.replace(at, 2, "the library");
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "error %lu", static_cast<unsigned long>(code));
    return length > 0 ? std::string(prefix) + ": " + message : std::string(prefix);
}

} // namespace

std::unique_ptr<Module> load(const std::string& path, std::string& error)
{
    // No error dialog box for a missing dependency: the caller reports the failure.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryA(path.c_str());
    DWORD code = GetLastError();
    SetErrorMode(previous);
    if (handle == nullptr)
    {
        error = SystemMessage(code);
        return nullptr;
    }
    return std::make_unique<WinModule>(handle, path);
}

const char* librarySuffix()
{
    return ".dll";
}

} // namespace calvento::module
