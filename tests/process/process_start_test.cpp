/*
 * Starts a copied test program through StartAndWait and judges the call by the files that program
 * leaves beside itself. The fixture lays out a `bin` folder with the program and a separate `work
 * dir`, so a record that is present or missing tells whether the program ran. The record's first
 * line is the working folder, and the rest is what the program received. OwnProgramFolder is
 * checked without the fixture.
 */
#include "platform/process/ProcessStart.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using calvento::testing::hostPath;
using calvento::testing::readFile;
using calvento::testing::TemporaryFolder;
using calvento::testing::writeFile;

#ifdef _WIN32
const char kExe[] = ".exe";
#else
const char kExe[] = "";
#endif

// The test runtime copied into a folder of its own, so that what it writes there is ours alone.
class ProcessStart : public ::testing::Test
{
protected:
    ProcessStart() : mRoot("calvento process")
    {
        fs::create_directories(bin());
        fs::create_directories(work());
        fs::copy_file(hostPath(CALVENTO_TEST_RUNTIME), program());
        // Adds the owner's read, write and execute rights to those the copy brought along; POSIX
        // starts no file without the execute right.
        fs::permissions(program(), fs::perms::owner_all, fs::perm_options::add);
    }

    fs::path bin() const { return mRoot.path() / "bin"; }
    fs::path work() const { return mRoot.path() / "work dir"; }
    fs::path program() const { return bin() / (std::string("probe") + kExe); }

    TemporaryFolder mRoot;
};

TEST_F(ProcessStart, RunsTheProgramInTheWorkingFolderAndWaitsForIt)
{
    // With 7 in this file the call below must still answer true.
    writeFile(bin() / "runtime-exit-code.txt", "7");
    const std::string path = program().string();
    // Four arguments: the quoted path, a bare word, two words held together by quotes, and a word
    // whose escaped quote arrives as a plain one.
    std::string line = "\"" + path + "\" one \"two words\" three\\\"quoted";

    ASSERT_TRUE(calvento::process::StartAndWait(path, line, work().string()));

    // The program has ended when the call returns: its last act was to write this file.
    EXPECT_TRUE(fs::exists(bin() / "runtime-ended.txt"));
#ifdef _WIN32
    const std::string received = line;
#else
    // A POSIX program is given separate arguments instead of one line, so the record has them
    // split, one to a line.
    const std::string received = path + "\none\ntwo words\nthree\"quoted";
#endif
    EXPECT_EQ(readFile(bin() / "runtime-record.txt"), work().string() + "\n" + received + "\n");
}

TEST_F(ProcessStart, EmptyWorkingFolderKeepsTheCallersFolder)
{
    std::string line = "probe";
    ASSERT_TRUE(calvento::process::StartAndWait(program().string(), line, ""));
    const std::string record = readFile(bin() / "runtime-record.txt");
    EXPECT_EQ(record.substr(0, record.find('\n')), fs::current_path().string());
}

TEST_F(ProcessStart, RelativeProgramIsTakenFromTheCallersFolder)
{
    const fs::path here = fs::current_path();
    fs::current_path(mRoot.path());
    std::string line = "probe";
    // `bin/probe` exists below the caller's folder but not below `work dir`, so the start fails if
    // the path is resolved after the change of folder.
    const bool started = calvento::process::StartAndWait(
        (fs::path("bin") / program().filename()).string(), line, work().string());
    // The current folder belongs to the whole process, so it is put back before ASSERT_TRUE can
    // leave the test.
    fs::current_path(here);
    ASSERT_TRUE(started);
    EXPECT_TRUE(fs::exists(bin() / "runtime-ended.txt"));
}

TEST_F(ProcessStart, FailsWhenTheProgramOrTheWorkingFolderIsMissing)
{
    std::string line = "probe";
    EXPECT_FALSE(calvento::process::StartAndWait((bin() / "missing").string(), line, ""));
    EXPECT_FALSE(calvento::process::StartAndWait(program().string(), line,
                                                 (mRoot.path() / "no such folder").string()));
    // This path exists but is a folder, not a program.
    EXPECT_FALSE(calvento::process::StartAndWait(bin().string(), line, ""));
    EXPECT_FALSE(fs::exists(bin() / "runtime-record.txt"));
}

#ifdef _WIN32
TEST_F(ProcessStart, CommandLineLimitIs32767CharactersWithTheNul)
{
    // `probe ` has 6 characters and 32760 follow, 32766 in all; the NUL makes 32767, and one more
    // `x` is over the limit.
    std::string longest = "probe " + std::string(32766 - 6, 'x');
    std::string tooLong = longest + "x";
    // The refused line goes first, because the accepted one leaves the record whose absence is
    // checked here.
    EXPECT_FALSE(calvento::process::StartAndWait(program().string(), tooLong, ""));
    EXPECT_FALSE(fs::exists(bin() / "runtime-record.txt"));
    ASSERT_TRUE(calvento::process::StartAndWait(program().string(), longest, ""));
    const std::string record = readFile(bin() / "runtime-record.txt");
    EXPECT_EQ(record.substr(record.find('\n') + 1), longest + "\n");
}
#endif

TEST(OwnProgramFolder, IsTheFolderOfTheRunningProgram)
{
    const std::string folder = calvento::process::OwnProgramFolder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    EXPECT_EQ(folder.back(), '\\');
#else
    EXPECT_EQ(folder.back(), '/');
#endif
    EXPECT_TRUE(fs::exists(folder + "process_test" + kExe));
}

} // namespace
