/*
 * Checks the folder functions against the real system: the temp folder, the environment and, on
 * Windows, the registry. Tests that change shared state put it back themselves: HOME is saved and
 * reset inside its test, the registry value by an object whose destructor restores it.
 * Expectations differ by platform, so separators, the Program Files folder and the profile
 * fallback have their own branches.
 */
#include "platform/folders/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace calvento;

namespace
{

// The name is fixed, so whatever an earlier run left under it is deleted first; the folder
// returned is empty.
fs::path FreshTempFolder(const char* name)
{
    fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(Folders, JoinPathUsesThePlatformSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(JoinPath("C:\\Program Files", "Calvento DX"), "C:\\Program Files\\Calvento DX");
#else
    EXPECT_EQ(kPathSeparator, '/');
    EXPECT_EQ(JoinPath("/opt", "Calvento DX"), "/opt/Calvento DX");
#endif
}

TEST(Folders, ProfileAndProgramFilesFoldersExist)
{
    std::string profile;
    ASSERT_TRUE(GetProfileFolder(profile));
    EXPECT_TRUE(fs::is_directory(profile)) << profile;

    std::string programFiles;
    ASSERT_TRUE(GetProgramFilesFolder(programFiles));
    EXPECT_FALSE(programFiles.empty());
#ifdef _WIN32
    EXPECT_TRUE(fs::is_directory(programFiles)) << programFiles;
#else
    EXPECT_EQ(programFiles, "/opt");
#endif
}

#ifdef _WIN32
// The Program Files folder is a value of the machine's registry, in UTF-16. For the time of the
// test it names a folder outside any Western code page; no companion lies in it, so other tests
// that look there meanwhile find none, as usual.
class ProgramFilesValue
{
public:
    // Any early return leaves mSet false, and the destructor then writes nothing back.
    explicit ProgramFilesValue(const std::wstring& folder)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, &mKey) != ERROR_SUCCESS)
            return;
        // The size passed is in bytes. A value too long for the buffer makes the query fail, so
        // the registry is changed only when the old text was read whole.
        wchar_t old[MAX_PATH] = {};
        DWORD size = sizeof old;
        DWORD type = 0;
        if (RegQueryValueExW(mKey, kName, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return;
        mOld = old;
        // The byte count of a REG_SZ includes the closing null: the 18 characters used below give
        // (18 + 1) * 2 = 38 bytes.
        mSet = RegSetValueExW(mKey, kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }
    ~ProgramFilesValue()
    {
        if (mSet)
            RegSetValueExW(mKey, kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(mOld.c_str()),
                           static_cast<DWORD>((mOld.size() + 1) * sizeof(wchar_t)));
        if (mKey != nullptr)
            RegCloseKey(mKey);
    }
    bool set() const { return mSet; }

private:
    static constexpr const wchar_t* kName = L"ProgramFilesDir";
    HKEY mKey = nullptr;
    std::wstring mOld;
    bool mSet = false;
};

TEST(Folders, ProgramFilesOutsideTheCodePageComesBackWholeAsUtf8)
{
    const std::wstring folder = L"C:\\Pr\u00f6gramme \u03a9\u03bc\u03ad\u03b3\u03b1";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string found;
    {
        // The inner block ends this object's life, so the old value is back before the folder it
        // named is removed, also when the skip or the assertion leaves the test early.
        ProgramFilesValue value(folder);
        if (!value.set())
            GTEST_SKIP() << "the Program Files value of the registry cannot be changed here";
        ASSERT_TRUE(GetProgramFilesFolder(found));
    }
    RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(found, "C:\\Pr\xC3\xB6gramme \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");
}
#endif

#ifndef _WIN32
TEST(Folders, PosixProfileFolderIsHomeOrThePasswordEntry)
{
    const char* saved = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string savedHome = saved ? saved : "";

    setenv("HOME", "/some/where", 1);
    std::string profile;
    ASSERT_TRUE(GetProfileFolder(profile));
    EXPECT_EQ(profile, "/some/where");

    unsetenv("HOME");
    ASSERT_TRUE(GetProfileFolder(profile));
    EXPECT_FALSE(profile.empty());
    EXPECT_TRUE(fs::is_directory(profile)) << profile;

    // An empty HOME must count as unset and give the same folder as the password entry.
    setenv("HOME", "", 1);
    std::string again;
    ASSERT_TRUE(GetProfileFolder(again));
    EXPECT_EQ(again, profile);

    if (saved)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}
#endif

TEST(Folders, EnsureFolderCreatesOneMissingLevel)
{
    const fs::path base = FreshTempFolder("calvento_folders_test");
    const std::string folder = JoinPath(base.string(), "Calvento DX");

    EXPECT_TRUE(EnsureFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(EnsureFolder(folder)) << "an existing folder is fine";

    // Two levels are missing here, and only the last one may be created.
    EXPECT_FALSE(EnsureFolder((base / "missing" / "deeper").string()));

    const fs::path file = base / "plain_file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(EnsureFolder(file.string())) << "a file of that name is not a folder";

    EXPECT_FALSE(EnsureFolder(""));
    fs::remove_all(base);
}
