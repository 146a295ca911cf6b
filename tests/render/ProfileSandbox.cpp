/*
 * Gives a test a profile folder and undoes its traces afterwards. On POSIX the constructor points
 * HOME at an emptied folder and the destructor deletes it and restores HOME. On Windows the
 * constructor notes what the exchange folder already holds, so that the destructor can spare it.
 */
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
    GetProfileFolder(mProfile);
#else
    if (const char* home = std::getenv("HOME"))
    {
        mHadHome = true;
        // Copied, because the setenv below may invalidate the string that getenv returned.
        mSavedHome = home;
    }
    const fs::path home = fs::temp_directory_path() / homeName;
    // Clears what an interrupted run may have left, so the test starts from an empty home.
    fs::remove_all(home);
    fs::create_directories(home);
    mProfile = home.string();
    setenv("HOME", mProfile.c_str(), 1);
#endif
    std::error_code error;
    mFolderExisted = fs::is_directory(ExchangeFolder(), error);
    if (mFolderExisted)
        for (const auto& entry : fs::directory_iterator(ExchangeFolder(), error))
            mExistingFiles.insert(entry.path().filename().string());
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
            // Both conditions are needed: the prefix spares unrelated files, and the noted names
            // spare exchange files that were there before the test.
            if (name.rfind("Calvento_interface_", 0) == 0 && mExistingFiles.count(name) == 0)
                fs::remove(entry.path(), error);
        }
        if (!mFolderExisted)
            fs::remove(ExchangeFolder(), error); // only when empty
    }
#else
    fs::remove_all(mProfile, error);
    if (mHadHome)
        setenv("HOME", mSavedHome.c_str(), 1);
    else
        unsetenv("HOME");
#endif
}

std::string ProfileSandbox::ExchangeFolder() const
{
    return CompanionFolderPath(mProfile);
}

} // namespace calvento::test
