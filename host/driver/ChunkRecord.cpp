/*
 * Keeps a saved-state record, header and data together, in one buffer and moves it between memory
 * and files. Header fields are reached by byte offset in the machine's own byte order. Loading
 * checks a file against the size in its own header before this object changes, and saving goes
 * through an OutputFile that must be committed.
 */
#include "host/driver/ChunkRecord.h"

#include "host/output/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace calvento::host
{
namespace
{
// Larger records are refused: the parameter state of a plug-in is a few kilobytes.
constexpr int64_t kMaxRecordBytes = 64 * 1024 * 1024;
} // namespace

// The buffer is rounded up to whole 8-byte words, while mSize keeps the exact length. For 10 data
// bytes, 56 + 10 = 66 needs (66 + 7) / 8 = 9 words, or 72 bytes; the 6 spare bytes are never
// written to a file.
ChunkRecord::ChunkRecord(uint32_t dataSize)
    : mWords((kAAX_ChunkHeaderSize + dataSize + 7) / 8, 0), mSize(kAAX_ChunkHeaderSize + dataSize)
{
    setField(kAAX_ChunkSizeOffset, dataSize);
}

uint32_t ChunkRecord::field(size_t offset) const
{
    // Copying works at any offset, aligned or not. The offset is not checked: the four bytes must
    // lie within the record.
    uint32_t value;
    std::memcpy(&value, bytes() + offset, 4);
    return value;
}

void ChunkRecord::setField(size_t offset, uint32_t value)
{
    std::memcpy(bytes() + offset, &value, 4);
}

int32_t ChunkRecord::dataSize() const
{
    return static_cast<int32_t>(field(kAAX_ChunkSizeOffset));
}

int32_t ChunkRecord::version() const
{
    return static_cast<int32_t>(field(kAAX_ChunkVersionOffset));
}

std::string ChunkRecord::name() const
{
    const char* text = reinterpret_cast<const char*>(bytes() + kAAX_ChunkNameOffset);
    size_t length = 0;
    // A name that fills its whole field has no terminating zero, so the field size bounds the scan
    // too.
    while (length < kAAX_ChunkNameSize && text[length] != '\0')
    {
        ++length;
    }
    return std::string(text, length);
}

bool ChunkRecord::load(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> content;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        content.insert(content.end(), buffer, buffer + got);
        if (static_cast<int64_t>(content.size()) > kMaxRecordBytes)
        {
            break;
        }
    }
    // The error flag must be read before fclose, which ends the stream's life.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
    {
        error = "cannot read " + path;
        return false;
    }
    if (content.size() < kAAX_ChunkHeaderSize)
    {
        error = path + " is not a chunk record: " + std::to_string(content.size()) +
                " bytes, shorter than the 56-byte header";
        return false;
    }
    int32_t size;
    std::memcpy(&size, content.data() + kAAX_ChunkSizeOffset, 4);
    // The sign is tested first, because a negative size would become a huge unsigned number. A
    // 100-byte file passes only with a size of 44.
    if (size < 0 || content.size() != kAAX_ChunkHeaderSize + static_cast<size_t>(size))
    {
        error = path + " is not a chunk record: its header gives " + std::to_string(size) +
                " data bytes but the file holds " +
                std::to_string(static_cast<int64_t>(content.size()) - 56);
        return false;
    }
    *this = ChunkRecord(static_cast<uint32_t>(size));
    // The new buffer has exactly the length just checked, so the whole file fits, header included.
    std::memcpy(bytes(), content.data(), content.size());
    return true;
}

bool ChunkRecord::save(const std::string& path, std::string& error) const
{
    OutputFile output(path);
    // A failed write skips the commit, so the file is not moved into place.
    return writeTo(output, error) && output.commit(error);
}

bool ChunkRecord::writeTo(OutputFile& file, std::string& error) const
{
    return file.write(bytes(), mSize, error);
}

std::string FourCCText(uint32_t code)
{
    char text[5];
    for (int i = 0; i < 4; ++i)
    {
        // Takes the highest byte first: 0x656C636B gives "elck". Bytes from 0x80 up fail the test
        // below whether char is signed or not.
        const char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E)
        {
            return std::to_string(code);
        }
        text[i] = c;
    }
    text[4] = '\0';
    return text;
}

} // namespace calvento::host
