// Drives the real launcher.exe: it is copied into a temporary installation folder together with
// the test runtime as jre\bin\javaw.exe, started with CreateProcessA, and its exit code read.

#include "launcher/LauncherCommandLine.h"
#include "tests/support/CreateProcessPatiently.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using calvento::launcher::kOptionsText;
using calvento::testing::hostPath;
using calvento::testing::readFile;
using calvento::testing::TemporaryFolder;
using calvento::testing::writeFile;

const DWORD kStartFailed = 0xFFFFFFFF;

// Places the runtime stand-in at jre\bin\javaw.exe under `folder`, with an empty lib folder.
void installRuntime(const fs::path& folder)
{
    fs::create_directories(folder / "jre" / "bin");
    fs::create_directories(folder / "lib");
    fs::copy_file(hostPath(CALVENTO_TEST_RUNTIME), folder / "jre" / "bin" / "javaw.exe");
}

class LauncherProgram : public ::testing::Test
{
protected:
    LauncherProgram() : mInstall("Calvento DX"), mElsewhere("somewhere else")
    {
        fs::copy_file(hostPath(CALVENTO_LAUNCHER), launcher());
        installRuntime(mInstall.path());
    }

    fs::path launcher() const { return mInstall.path() / "launcher.exe"; }
    fs::path runtimeFolder() const { return mInstall.path() / "jre" / "bin"; }
    std::string runtimeRecord() const { return readFile(runtimeFolder() / "runtime-record.txt"); }
    bool runtimeEnded() const { return fs::exists(runtimeFolder() / "runtime-ended.txt"); }

    // The command line the runtime must receive for the given arguments text.
    std::string expectedRuntimeLine(const std::string& arguments) const
    {
        return "\"" + (runtimeFolder() / "javaw.exe").string() + "\" " + kOptionsText + arguments;
    }

    std::string quotedLauncher() const { return "\"" + launcher().string() + "\""; }

    // Starts the launcher with `commandLine` in `currentFolder`, waits, returns its exit code
    // (kStartFailed when it could not be started at all).
    DWORD runLauncher(std::string commandLine, const fs::path& currentFolder) const
    {
        STARTUPINFOA startup;
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        const std::string program = launcher().string();
        const std::string folder = currentFolder.string();
        if (!calvento::test::CreateProcessPatiently(program.c_str(), commandLine.data(), nullptr,
                                                    nullptr, FALSE, 0, nullptr, folder.c_str(),
                                                    &startup, &process))
            return kStartFailed;
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = kStartFailed;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return exitCode;
    }

    TemporaryFolder mInstall;
    TemporaryFolder mElsewhere;
};

TEST_F(LauncherProgram, RuntimeReceivesTheExpectedCommandLineInTheInstallFolder)
{
    struct Case
    {
        std::string launcherLine;
        std::string arguments;
    };
    const std::string quoted = quotedLauncher();
    const Case cases[] = {
        {quoted, ""},
        {quoted + "   ", ""},
        {quoted + " x.wav", "x.wav"},
        {quoted + " \t\x01\x1f \"My Song.wav\" a\\\\\"b\\\" \\\\server\\share\\ c\"\"d ",
         "\"My Song.wav\" a\\\\\"b\\\" \\\\server\\share\\ c\"\"d "},
        {"launcher.exe -open", "-open"},
        {"\"any name at all\"\t-open", "-open"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.launcherLine);
        fs::remove(runtimeFolder() / "runtime-record.txt");
        ASSERT_EQ(runLauncher(c.launcherLine, mInstall.path()), 0u);
        EXPECT_EQ(runtimeRecord(),
                  mInstall.path().string() + "\n" + expectedRuntimeLine(c.arguments) + "\n");
    }
}

TEST_F(LauncherProgram, ReturnsZeroAfterTheRuntimeEndedWhateverItsExitCode)
{
    writeFile(runtimeFolder() / "runtime-exit-code.txt", "7");
    EXPECT_EQ(runLauncher(quotedLauncher() + " -x", mInstall.path()), 0u);
    // The runtime writes this file only after its pause, just before it exits.
    EXPECT_TRUE(runtimeEnded());
}

TEST_F(LauncherProgram, MissingRuntimeGivesOne)
{
    fs::remove_all(mInstall.path() / "jre");
    EXPECT_EQ(runLauncher(quotedLauncher(), mInstall.path()), 1u);
}

TEST_F(LauncherProgram, StartedFromAnotherFolderRunsItsOwnRuntimeThere)
{
    installRuntime(mElsewhere.path());
    const fs::path planted = mElsewhere.path() / "jre" / "bin";

    EXPECT_EQ(runLauncher(quotedLauncher() + " x", mElsewhere.path()), 0u);
    EXPECT_EQ(runtimeRecord(), mInstall.path().string() + "\n" + expectedRuntimeLine("x") + "\n");
    EXPECT_FALSE(fs::exists(planted / "runtime-record.txt"));
}

TEST_F(LauncherProgram, NeverFallsBackToARuntimeInTheCurrentFolder)
{
    installRuntime(mElsewhere.path());
    fs::remove_all(mInstall.path() / "jre");

    EXPECT_EQ(runLauncher(quotedLauncher(), mElsewhere.path()), 1u);
    EXPECT_FALSE(fs::exists(mElsewhere.path() / "jre" / "bin" / "runtime-record.txt"));
}

TEST_F(LauncherProgram, RuntimeCommandLinePastTheSystemLimitGivesOne)
{
    // Windows takes command lines of at most 32,767 characters with the terminating NUL. The
    // launcher's own line fits; the runtime's line, longer by the runtime path and the options
    // text, is cut nowhere: the start fails and the launcher ends with 1.
    const std::size_t room = 32766 - expectedRuntimeLine("").size();
    const std::string fits(room, 'a');
    const std::string tooLong(room + 1, 'a');

    ASSERT_EQ(runLauncher(quotedLauncher() + " " + fits, mInstall.path()), 0u);
    EXPECT_EQ(runtimeRecord(), mInstall.path().string() + "\n" + expectedRuntimeLine(fits) + "\n");

    fs::remove(runtimeFolder() / "runtime-record.txt");
    ASSERT_LT(quotedLauncher().size() + 1 + tooLong.size(), 32767u);
    EXPECT_EQ(runLauncher(quotedLauncher() + " " + tooLong, mInstall.path()), 1u);
    EXPECT_FALSE(fs::exists(runtimeFolder() / "runtime-record.txt"));
}

} // namespace
