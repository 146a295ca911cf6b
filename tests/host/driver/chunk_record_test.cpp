// The saved-state record (ChunkRecord) as a file: written and read back byte for byte, and
// files that are no record refused with the reason.

#include "host/driver/ChunkRecord.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;
using calvento::testing::writeFile;

// One record goes out to disk and back, then its header is altered or cut to make the files that
// load must refuse.
TEST(ChunkRecordFile, RoundTripsAndRefusesOtherFiles)
{
    const calvento::testing::TemporaryFolder folder("calvento-chunk");
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    ChunkRecord record(8);
    record.setField(kAAX_ChunkIDOffset, 0x656C636B);
    // Copies the 23 letters without a terminating zero, so reading the name back also depends on
    // the record's bytes after them.
    std::memcpy(record.bytes() + kAAX_ChunkNameOffset, "Complete Controls State", 23);
    std::memcpy(record.bytes() + kAAX_ChunkHeaderSize, "\x01\x01\x01\x01wxyz", 8);
    std::string error;
    ASSERT_TRUE(record.save(path("state.chunk"), error)) << error;
    // 56 header bytes plus 8 data bytes.
    EXPECT_EQ(fs::file_size(path("state.chunk")), 64u);

    // Starts without a size; load has to take the 8 from the file.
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
    // The size fills the first four bytes, lowest byte first. 08 00 00 00 becomes 08 00 00 80,
    // which is 0x80000008, or -2147483640 as a signed number.
    negative[3] = '\x80';
    const Case cases[] = {
        {"short.chunk", header.substr(0, 55), "shorter than the 56-byte header"},
        {"cut.chunk", header + "\x01\x01\x01", "gives 8 data bytes but the file holds 3"},
        {"long.chunk", header + std::string(9, '\0'), "gives 8 data bytes but the file holds 9"},
        {"negative.chunk", negative + std::string(8, '\0'), "gives -2147483640 data bytes"},
    };
    for (const Case& c : cases)
    {
        writeFile(path(c.name), c.bytes);
        EXPECT_FALSE(loaded.load(path(c.name), error)) << c.name;
        // Matches part of the message only, so wording around the reason may change freely.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(loaded.load(path("absent.chunk"), error));
    // A code that is not four printable characters comes back as a number.
    EXPECT_EQ(FourCCText(0x00000001), "1");
}

} // namespace
} // namespace calvento::host
