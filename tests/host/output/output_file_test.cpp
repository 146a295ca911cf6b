#include "host/driver/ChunkRecord.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputSet.h"

#include <gtest/gtest.h>

#include <cstring>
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
        mDir =
            fs::temp_directory_path() / ("calvento-out-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    std::string path(const char* name) const { return (mDir / name).string(); }
    size_t fileCount() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(mDir), {}));
    }

    fs::path mDir;
};

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path)
{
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

    OutputFile output(path("out.wav"));
    Write(output.temporaryPath(), "new");
    std::string error;
    ASSERT_TRUE(output.commit(error)) << error;
    EXPECT_EQ(Read(path("out.wav")), "new");
    EXPECT_EQ(fileCount(), 1u);

    OutputFile written(path("out.wav"));
    ASSERT_TRUE(written.write("bytes\0\n", 7, error)) << error;
    EXPECT_EQ(Read(path("out.wav")), "new");
    ASSERT_TRUE(written.commit(error)) << error;
    EXPECT_EQ(Read(path("out.wav")), std::string("bytes\0\n", 7));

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
    EXPECT_EQ(Read(path("out.wav")), "new audio");
    EXPECT_FALSE(fs::exists(path("fresh.wav")));
    EXPECT_TRUE(fs::is_directory(path("folder.json")));
    EXPECT_EQ(fileCount(), 4u); // out.wav, state.chunk, report.json, folder.json
}

TEST_F(OutputFileTest, ChunkRecordRoundTripsAndRefusesOtherFiles)
{
    ChunkRecord record(8);
    record.setField(kAAX_ChunkIDOffset, 0x656C636B);
    std::memcpy(record.bytes() + kAAX_ChunkNameOffset, "Complete Controls State", 23);
    std::memcpy(record.bytes() + kAAX_ChunkHeaderSize, "\x01\x01\x01\x01wxyz", 8);
    std::string error;
    ASSERT_TRUE(record.save(path("state.chunk"), error)) << error;
    EXPECT_EQ(fs::file_size(path("state.chunk")), 64u);

    ChunkRecord loaded;
    ASSERT_TRUE(loaded.load(path("state.chunk"), error)) << error;
    EXPECT_EQ(loaded.dataSize(), 8);
    EXPECT_EQ(loaded.name(), "Complete Controls State");
    EXPECT_EQ(FourCCText(loaded.field(kAAX_ChunkIDOffset)), "elck");
    EXPECT_EQ(std::memcmp(loaded.bytes(), record.bytes(), 64), 0);

    const std::string header(reinterpret_cast<const char*>(record.bytes()), 56);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string negative = header;
    negative[3] = '\x80';
    const Case cases[] = {
        {"short.chunk", header.substr(0, 55), "shorter than the 56-byte header"},
        {"cut.chunk", header + "\x01\x01\x01", "gives 8 data bytes but the file holds 3"},
        {"long.chunk", header + std::string(9, '\0'), "gives 8 data bytes but the file holds 9"},
        {"negative.chunk", negative + std::string(8, '\0'), "gives -2147483640 data bytes"},
    };
    for (const Case& c : cases)
    {
        Write(path(c.name), c.bytes);
        EXPECT_FALSE(loaded.load(path(c.name), error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(loaded.load(path("absent.chunk"), error));
    EXPECT_EQ(FourCCText(0x00000001), "1");
}

} // namespace
} // namespace calvento::host
