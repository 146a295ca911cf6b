/*
 * Checks on real files that output stays under a temporary path until it is committed, first for a
 * single OutputFile and then for several joined in an OutputSet. Text reaches the temporary file
 * either through its path or through write(), and commit() then puts it under the target's name.
 * Dropping an uncommitted file leaves the target untouched, and a set whose commit fails part way
 * restores what it had already moved. Counting the folder's entries after these steps shows
 * whether a temporary or backup file was left behind.
 */
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folder, which matters because TearDown removes it whole.
        mDir =
            fs::temp_directory_path() / ("calvento-out-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    std::string path(const char* name) const { return (mDir / name).string(); }
    size_t fileCount() const
    {
        // Counts direct entries of the folder, subfolders included, without descending into them.
        return static_cast<size_t>(std::distance(fs::directory_iterator(mDir), {}));
    }

    fs::path mDir;
};

void Write(const std::string& path, const std::string& text)
{
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the caller goes on. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OutputFileTest, ReplacesTheTargetOnlyOnCommit)
{
    Write(path("out.wav"), "old");
    {
        OutputFile output(path("out.wav"));
        // Beside the output, or (Linux) an unnamed file that a killed process cannot leave.
        const std::string temporary = output.temporaryPath();
        EXPECT_TRUE(fs::path(temporary).parent_path() == mDir ||
                    temporary.rfind("/proc/self/fd/", 0) == 0)
            << temporary;
        Write(output.temporaryPath(), "half");
    }
    EXPECT_EQ(Read(path("out.wav")), "old");
    EXPECT_EQ(fileCount(), 1u); // the abandoned temporary file is gone

    // A committed output stays in scope to the end of the test, so the later count of one file is
    // taken while it is still alive.
    OutputFile output(path("out.wav"));
    Write(output.temporaryPath(), "new");
    std::string error;
    ASSERT_TRUE(output.commit(error)) << error;
    EXPECT_EQ(Read(path("out.wav")), "new");
    EXPECT_EQ(fileCount(), 1u);

    OutputFile written(path("out.wav"));
    // The length is passed explicitly because the data holds a zero byte: five letters, the zero
    // and the newline make 7.
    ASSERT_TRUE(written.write("bytes\0\n", 7, error)) << error;
    EXPECT_EQ(Read(path("out.wav")), "new");
    ASSERT_TRUE(written.commit(error)) << error;
    EXPECT_EQ(Read(path("out.wav")), std::string("bytes\0\n", 7));

    // Constructing an output in a folder that does not exist reports nothing by itself; the
    // failure appears at the first write.
    OutputFile nowhere(path("absent/out.wav"));
    EXPECT_FALSE(nowhere.write("x", 1, error));
    EXPECT_EQ(error.rfind("cannot write " + path("absent/out.wav") + ": ", 0), 0u) << error;
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(OutputFileTest, AnOutputSetMovesAllItsFilesOrNone)
{
    Write(path("out.wav"), "old audio");
    Write(path("state.chunk"), "old state");
    std::string error;
    {
        OutputFile audio(path("out.wav"));
        OutputFile state(path("state.chunk"));
        OutputFile report(path("report.json"));
        ASSERT_TRUE(audio.write("new audio", 9, error)) << error;
        ASSERT_TRUE(state.write("new state", 9, error)) << error;
        ASSERT_TRUE(report.write("{}", 2, error)) << error;
        OutputSet set;
        set.add(audio);
        set.add(state);
        set.add(report);
        ASSERT_TRUE(set.commit(error)) << error;
    }
    EXPECT_EQ(Read(path("out.wav")), "new audio");
    EXPECT_EQ(Read(path("state.chunk")), "new state");
    EXPECT_EQ(Read(path("report.json")), "{}");
    EXPECT_EQ(fileCount(), 3u); // no copy of the replaced files is left

    // The last move fails (its target is a folder): the earlier ones are undone, a replaced
    // file put back and a new one removed.
    fs::create_directory(path("folder.json"));
    {
        OutputFile audio(path("out.wav"));
        OutputFile fresh(path("fresh.wav"));
        OutputFile report(path("folder.json"));
        ASSERT_TRUE(audio.write("newer audio", 11, error)) << error;
        ASSERT_TRUE(fresh.write("fresh", 5, error)) << error;
        ASSERT_TRUE(report.write("{}", 2, error)) << error;
        // The order of adding matters here: audio and fresh are moved before report fails, and the
        // message lists the undoing in reverse, fresh.wav removed first and out.wav put back after
        // it.
        OutputSet set;
        set.add(audio);
        set.add(fresh);
        set.add(report);
        EXPECT_FALSE(set.commit(error));
    }
    EXPECT_NE(error.find("cannot write " + path("folder.json")), std::string::npos) << error;
    EXPECT_NE(error.find("undone: removed " + path("fresh.wav") + ", put the previous " +
                         path("out.wav") + " back"),
              std::string::npos)
        << error;
    // "new audio" is what the first set committed, so the failed set has restored the content from
    // just before it.
    EXPECT_EQ(Read(path("out.wav")), "new audio");
    EXPECT_FALSE(fs::exists(path("fresh.wav")));
    EXPECT_TRUE(fs::is_directory(path("folder.json")));
    EXPECT_EQ(fileCount(), 4u); // out.wav, state.chunk, report.json, folder.json
}

} // namespace
} // namespace calvento::host
