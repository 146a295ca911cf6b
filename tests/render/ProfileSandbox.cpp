#include "tests/render/ProfileSandbox.h"

#include "platform/folders/Folders.h"
#include "plugin/exchange/ExchangeLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace calvento::test
{

ProfileSandbox::ProfileSandbox(const std::string& homeName)
{
#ifdef _WIN32
    (void)homeName;
    GetProfileFolder(profile_);
#else
    if (const char* home = std::getenv("HOME"))
    {
        hadHome_ = true;
        savedHome_ = home;
    }
    const fs::path home = fs::temp_directory_path() / homeName;
    fs::remove_all(home);
    fs::create_directories(home);
    profile_ = home.string();
    setenv("HOME", profile_.c_str(), 1);
#endif
    std::error_code error;
    folderExisted_ = fs::is_directory(ExchangeFolder(), error);
    if (folderExisted_)
        for (const auto& entry : fs::directory_iterator(ExchangeFolder(), error))
            existingFiles_.insert(entry.path().filename().string());
}

ProfileSandbox::~ProfileSandbox()
{
    std::error_code error;
#ifdef _WIN32
    if (fs::is_directory(ExchangeFolder(), error))
    {
        for (const auto& entry : fs::directory_iterator(ExchangeFolder(), error))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Calvento_interface_", 0) == 0 && existingFiles_.count(name) == 0)
                fs::remove(entry.path(), error);
        }
        if (!folderExisted_)
            fs::remove(ExchangeFolder(), error); // only when empty
    }
#else
    fs::remove_all(profile_, error);
    if (hadHome_)
        setenv("HOME", savedHome_.c_str(), 1);
    else
        unsetenv("HOME");
#endif
}

std::string ProfileSandbox::ExchangeFolder() const
{
    return CompanionFolderPath(profile_);
}

} // namespace calvento::test
