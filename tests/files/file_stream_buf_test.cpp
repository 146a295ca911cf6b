// The stream buffer over a real file: every byte where it belongs whatever mix of small
// blocks (buffered) and blocks of at least the buffer's size (straight between the caller and
// the file) goes through it, the positions right after the direct transfers, and short reads
// at the end of the file answered as short.

#include "platform/files/FileStreamBuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using calvento::files::Access;
using calvento::files::FileStreamBuf;

class FileStreamBufTest : public ::testing::TestWithParam<std::size_t>
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() /
                  ("calvento-stream-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    std::string path(const char* name) const { return (mFolder / name).string(); }

    fs::path mFolder;
};

std::vector<char> Pattern(std::size_t size)
{
    std::vector<char> bytes(size);
    std::mt19937 random(7);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Block sizes around the buffer's: a header, blocks smaller, equal, larger and several times
// larger, after something buffered and after nothing.
std::vector<std::size_t> Blocks(std::size_t buffer)
{
    return {
        44,   buffer,     buffer + 7, 100,        3 * buffer + 1, buffer,     buffer,
        1000, buffer - 1, 1,          2 * buffer, buffer / 2,     buffer / 2, buffer + 4096 - 3};
}

TEST_P(FileStreamBufTest, BlocksOfAnySizeWriteAndReadBackEveryByteInPlace)
{
    const std::size_t buffer = GetParam();
    const std::vector<std::size_t> blocks = Blocks(buffer);
    std::size_t total = 0;
    for (std::size_t size : blocks)
        total += size;
    const std::vector<char> bytes = Pattern(total);

    {
        FileStreamBuf out(buffer);
        ASSERT_TRUE(out.Open(path("f.bin"), Access::CreateForWriting));
        std::size_t at = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            // Both ways in: the inline block path and the stream's own.
            const std::size_t put =
                i % 2 == 0 ? out.PutBlock(bytes.data() + at, blocks[i])
                           : static_cast<std::size_t>(out.sputn(
                                 bytes.data() + at, static_cast<std::streamsize>(blocks[i])));
            ASSERT_EQ(put, blocks[i]) << "block " << i;
            at += blocks[i];
            EXPECT_EQ(out.pubseekoff(0, std::ios_base::cur), std::streampos(at)) << "block " << i;
        }
        ASSERT_TRUE(out.Close());
    }
    ASSERT_EQ(FileBytes(path("f.bin")), bytes);

    // Read back in the same blocks, then again in the other block order.
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "blocks reversed" : "blocks in order");
        std::vector<std::size_t> order = blocks;
        if (reversed)
            order.assign(blocks.rbegin(), blocks.rend());
        FileStreamBuf in(buffer);
        ASSERT_TRUE(in.Open(path("f.bin"), Access::Read));
        std::size_t at = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            std::vector<char> got(order[i], '\x55');
            const std::size_t read =
                i % 2 == 0 ? in.GetBlock(got.data(), got.size())
                           : static_cast<std::size_t>(
                                 in.sgetn(got.data(), static_cast<std::streamsize>(got.size())));
            ASSERT_EQ(read, order[i]) << "block " << i;
            ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + at)) << "block " << i;
            at += order[i];
            EXPECT_EQ(in.pubseekoff(0, std::ios_base::cur), std::streampos(at)) << "block " << i;
        }
        char past = 0;
        EXPECT_EQ(in.GetBlock(&past, 1), 0u);
    }
}

TEST_P(FileStreamBufTest, SeeksAfterDirectReadsAndReadsPastTheEndGiveTheFilesBytes)
{
    const std::size_t buffer = GetParam();
    const std::size_t total = 5 * buffer + 44;
    const std::vector<char> bytes = Pattern(total);
    {
        std::ofstream file(path("f.bin"), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    FileStreamBuf in(buffer);
    ASSERT_TRUE(in.Open(path("f.bin"), Access::Read));
    auto expectAt = [&](std::size_t offset, std::size_t size, const char* what)
    {
        std::vector<char> got(size);
        ASSERT_EQ(in.GetBlock(got.data(), size), size) << what;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + offset)) << what;
    };
    expectAt(0, 44, "the header, which fills the buffer");
    expectAt(44, 2 * buffer, "a large block: the buffer's bytes, then straight from the file");
    // Right after the direct read, back to bytes only it brought, then to bytes the buffer
    // held before it: both come from the file, not from a stale buffer.
    ASSERT_EQ(in.pubseekpos(buffer + 100), std::streampos(buffer + 100));
    expectAt(buffer + 100, 64, "inside what came straight from the file");
    ASSERT_EQ(in.pubseekoff(100, std::ios_base::beg), std::streampos(100));
    expectAt(100, 64, "back inside what the buffer held");
    // Forwards from the current position, past the buffer refilled there.
    ASSERT_EQ(in.pubseekoff(buffer - 64, std::ios_base::cur), std::streampos(buffer + 100));
    expectAt(buffer + 100, 2 * buffer, "a large block from inside the buffer");

    // A large request reaching past the end gets what is there.
    const std::size_t at = 3 * buffer + 100;
    std::vector<char> got(4 * buffer, '\x55');
    ASSERT_EQ(in.GetBlock(got.data(), got.size()), total - at);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(total - at),
                           bytes.begin() + static_cast<long>(at)));
    EXPECT_EQ(in.GetBlock(got.data(), got.size()), 0u);
    EXPECT_EQ(in.pubseekoff(0, std::ios_base::cur), std::streampos(total));
}

TEST_P(FileStreamBufTest, WritingReplacesALongerFilesBytesAndCreatesAMissingOne)
{
    const std::size_t buffer = GetParam();
    const std::vector<char> bytes = Pattern(3 * buffer);
    {
        std::ofstream file(path("f.bin"), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (const char* name : {"f.bin", "new.bin"})
    {
        FileStreamBuf out(buffer);
        ASSERT_TRUE(out.Open(path(name), Access::CreateForWriting)) << name;
        ASSERT_EQ(out.PutBlock(bytes.data() + 5, buffer + 3), buffer + 3) << name;
        ASSERT_TRUE(out.Close()) << name;
        EXPECT_EQ(
            FileBytes(path(name)),
            std::vector<char>(bytes.begin() + 5, bytes.begin() + 8 + static_cast<long>(buffer)))
            << name;
    }
}

// A closed stream hands its buffer on to the next one that opens: streams open at the same
// time never share one, a stream opened again after its close works as a new one, and what a
// discarded writer held never reaches another stream.
TEST_P(FileStreamBufTest, BuffersPassFromClosedStreamsToTheNextAndNeverBetweenOpenOnes)
{
    const std::size_t buffer = GetParam();
    const std::vector<char> bytes = Pattern(3 * buffer);
    const std::size_t block = 1000;
    FileStreamBuf writer(buffer);
    for (const char* name : {"a.bin", "b.bin"})
    {
        ASSERT_TRUE(writer.Open(path(name), Access::CreateForWriting)) << name;
        const std::size_t start = name[0] == 'a' ? 0 : 7;
        for (std::size_t at = start; at + block <= start + 2 * buffer; at += block)
            ASSERT_EQ(writer.PutBlock(bytes.data() + at, block), block);
        ASSERT_TRUE(writer.Close()) << name;
    }
    FileStreamBuf discarded(buffer);
    ASSERT_TRUE(discarded.Open(path("c.bin"), Access::CreateForWriting));
    ASSERT_EQ(discarded.PutBlock(bytes.data() + 3, block), block);
    discarded.CloseDiscarding();

    FileStreamBuf first(buffer);
    FileStreamBuf second(buffer);
    ASSERT_TRUE(first.Open(path("a.bin"), Access::Read));
    ASSERT_TRUE(second.Open(path("b.bin"), Access::Read));
    std::vector<char> fromFirst;
    std::vector<char> fromSecond;
    std::vector<char> piece(block);
    for (bool more = true; more;)
    {
        const std::size_t a = first.GetBlock(piece.data(), block);
        fromFirst.insert(fromFirst.end(), piece.begin(), piece.begin() + static_cast<long>(a));
        const std::size_t b = second.GetBlock(piece.data(), block);
        fromSecond.insert(fromSecond.end(), piece.begin(), piece.begin() + static_cast<long>(b));
        more = a > 0 || b > 0;
    }
    EXPECT_EQ(fromFirst, FileBytes(path("a.bin")));
    EXPECT_EQ(fromSecond, FileBytes(path("b.bin")));
    EXPECT_EQ(fromSecond.size(), 2 * buffer / block * block);
    EXPECT_TRUE(std::equal(fromSecond.begin(), fromSecond.end(), bytes.begin() + 7));
    EXPECT_EQ(FileBytes(path("c.bin")).size(), 0u);
}

#ifndef _WIN32
TEST_P(FileStreamBufTest, AFailingDirectWriteIsAnsweredAsFailed)
{
    const std::size_t buffer = GetParam();
    const std::vector<char> bytes = Pattern(2 * buffer);
    FileStreamBuf out(buffer);
    ASSERT_TRUE(out.Open("/dev/full", Access::CreateForWriting));
    EXPECT_EQ(out.PutBlock(bytes.data(), 44), 44u); // buffered
    EXPECT_EQ(out.PutBlock(bytes.data(), 2 * buffer), 0u);
    EXPECT_EQ(out.PutBlock(bytes.data(), buffer), 0u);
    out.CloseDiscarding();
}
#endif

INSTANTIATE_TEST_SUITE_P(BufferSizes, FileStreamBufTest, ::testing::Values(4096u, 256u << 10));

} // namespace
