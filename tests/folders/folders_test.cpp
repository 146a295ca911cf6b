#include "platform/folders/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace calvento;

namespace
{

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

#ifndef _WIN32
TEST(Folders, PosixProfileFolderIsHomeOrThePasswordEntry)
{
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";

    setenv("HOME", "/some/where", 1);
    std::string profile;
    ASSERT_TRUE(GetProfileFolder(profile));
    EXPECT_EQ(profile, "/some/where");

    unsetenv("HOME");
    ASSERT_TRUE(GetProfileFolder(profile));
    EXPECT_FALSE(profile.empty());
    EXPECT_TRUE(fs::is_directory(profile)) << profile;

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

    EXPECT_FALSE(EnsureFolder((base / "missing" / "deeper").string()));

    const fs::path file = base / "plain_file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(EnsureFolder(file.string())) << "a file of that name is not a folder";

    EXPECT_FALSE(EnsureFolder(""));
    fs::remove_all(base);
}
