#pragma once

// A test of the calvento-host program as a user runs it: a folder of its own (and, natively, a
// home folder inside it, so that the profile and its exchange files stay there), the program
// with the plug-in bundle named, and the reference companion on port 51121 (tests that start it
// hold the "companion_port" lock). The test target defines CALVENTO_HOST_PROGRAM,
// CALVENTO_COMPANION_PROGRAM and CALVENTO_BUNDLE (calvento_host_program_paths).

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace calvento::test
{

// The programs, named from the folder the test runs in.
inline const std::string kHostProgram = std::filesystem::absolute(CALVENTO_HOST_PROGRAM).string();
inline const std::string kCompanionProgram =
    std::filesystem::absolute(CALVENTO_COMPANION_PROGRAM).string();
inline const std::string kBundle = std::filesystem::absolute(CALVENTO_BUNDLE).string();

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

class HostProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;
    // Stops the companion and removes the test's folder.
    void TearDown() override;

    // `name` in the test's folder.
    std::string path(const std::string& name) const;
    // calvento-host with the bundle named, run in the test's folder.
    RunResult host(std::vector<std::string> args);
    // calvento-host with `args` as they are, run in the test's folder.
    RunResult run(const std::vector<std::string>& args);
    // The reference companion with `arguments`, once it listens.
    void startCompanion(const std::vector<std::string>& arguments = {});

    std::filesystem::path mDir;
    Environment mEnvironment;
    ChildProcess mCompanion;
};

} // namespace calvento::test
