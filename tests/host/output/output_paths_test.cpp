/*
 * Runs CheckCommandFiles over the files a command would read and write, and compares its status
 * and message with what each case expects. The fixture supplies a folder, an existing input and an
 * existing output, so that clashes, missing folders and kept files can be set up by path alone.
 * The check reports and does not touch the disk, which is confirmed after the cases have run.
 */
#include "host/output/OutputPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

class OutputPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() /
               ("calvento-paths-" + std::to_string(std::random_device{}()));
        // The subfolder must exist: it serves as an output that is a folder, and as a step in the
        // path "folder/../in.wav".
        fs::create_directories(mDir / "folder");
        std::ofstream(path("in.wav")) << "input";
        std::ofstream(path("out.wav")) << "old output";
    }
    void TearDown() override { fs::remove_all(mDir); }

    std::string path(const std::string& name) const { return (mDir / name).string(); }

    fs::path mDir;
};

// One check for every command's files: what each case names, and the status and words of the
// refusal. Nothing is written or removed by a refusal.
TEST_F(OutputPathsTest, RefusesWhatCannotBeWrittenBeforeAnyWork)
{
    struct Case
    {
        // The flag in each entry is true for a file to be written and false for one that is read.
        std::vector<NamedFile> files;
        bool noClobber;
        int status;
        const char* words; // in the message; null for none
    };
    // Two names for one file give kExitUsage, however the path is spelled, and two outputs clash
    // just as an input and an output do. Obstacles found on disk give kExitError. An existing
    // out.wav is accepted without noClobber and refused with it, while new.wav passes either way
    // round because it does not exist yet.
    const Case cases[] = {
        {{{"IN", path("in.wav"), false}, {"OUT", path("out.wav"), true}}, false, kExitOk, nullptr},
        {{{"IN", path("in.wav"), false}, {"OUT", path("./in.wav"), true}},
         false,
         kExitUsage,
         "name the same file"},
        {{{"--report", path("in.wav"), true}, {"--png", path("folder/../in.wav"), true}},
         false,
         kExitUsage,
         "name the same file"},
        {{{"OUT", path("missing/out.wav"), true}}, false, kExitError, "does not exist"},
        {{{"OUT", path("in.wav/out.wav"), true}}, false, kExitError, "is not a folder"},
        {{{"OUT", path("folder"), true}}, false, kExitError, "is a folder"},
        {{{"OUT", path("out.wav"), true}}, true, kExitError, "--no-clobber keeps it"},
        {{{"OUT", path("new.wav"), true}}, true, kExitOk, nullptr},
        // Standard output, and options not given, are no files.
        {{{"--report", "-", true}, {"--layout", "-", true}, {"--png", "", true}},
         true,
         kExitOk,
         nullptr},
    };
    for (const Case& c : cases)
    {
        std::string message;
        EXPECT_EQ(CheckCommandFiles(c.files, message, c.noClobber), c.status)
            << c.files.front().path << ": " << message;
        if (c.words != nullptr)
        {
            EXPECT_NE(message.find(c.words), std::string::npos) << message;
        }
    }
    std::ifstream out(path("out.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "old output");
    // The case naming new.wav was accepted, so its absence shows that acceptance does not create
    // the file either.
    EXPECT_FALSE(fs::exists(path("new.wav")));
}

#ifndef _WIN32
TEST_F(OutputPathsTest, ALinkAsAnOutputIsLeftAsItIs)
{
    // The link points to an existing ordinary file that would be accepted under its own name, so
    // the refusal comes from the link itself.
    fs::create_symlink(path("out.wav"), path("link.wav"));
    std::string message;
    EXPECT_EQ(CheckCommandFiles({{"--report", path("link.wav"), true}}, message), kExitError);
    EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
}
#endif

} // namespace
} // namespace calvento::host
