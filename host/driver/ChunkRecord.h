#pragma once

// Saved-state records in files: the 56-byte AAX_SPlugInChunk header as the host passes it
// (numbers in the machine's byte order), followed by the header's size field of data bytes.

#include "platform/aax/AAX_SPlugInChunk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calvento::host
{

class OutputFile;

// A record's bytes, kept in a buffer aligned for AAX_SPlugInChunk.
class ChunkRecord
{
public:
    // A zeroed record with room for `dataSize` data bytes; the size field is set.
    explicit ChunkRecord(uint32_t dataSize = 0);

    AAX_SPlugInChunk* record() { return reinterpret_cast<AAX_SPlugInChunk*>(mWords.data()); }
    const AAX_SPlugInChunk* record() const
    {
        return reinterpret_cast<const AAX_SPlugInChunk*>(mWords.data());
    }
    const unsigned char* bytes() const
    {
        return reinterpret_cast<const unsigned char*>(mWords.data());
    }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(mWords.data()); }
    // Header plus data bytes.
    size_t size() const { return mSize; }

    int32_t dataSize() const;
    int32_t version() const;
    uint32_t field(size_t offset) const; // a 32-bit header field by byte offset
    void setField(size_t offset, uint32_t value);
    std::string name() const;

    // Reads a record file. False with a message when the file cannot be read or is not one
    // record: shorter than the header, a negative size, or a length other than 56 + size.
    bool load(const std::string& path, std::string& error);
    // Writes the record to `path` through a temporary file beside it, so that a failure
    // leaves no half-written file. False with a message on failure.
    bool save(const std::string& path, std::string& error) const;
    // Writes the record as the temporary file of `file`, which the caller moves into place.
    bool writeTo(OutputFile& file, std::string& error) const;

private:
    std::vector<uint64_t> mWords;
    size_t mSize = 0;
};

constexpr size_t kChunkManufacturerOffset = 8;
constexpr size_t kChunkProductOffset = 12;
constexpr size_t kChunkPlugInOffset = 16;

// Text of a four-character code when its bytes are printable ("elck"), else its number.
std::string FourCCText(uint32_t code);

} // namespace calvento::host
