#pragma once

#include "platform/aax/AAX.h"

#include <cstddef>
#include <cstdint>

// A saved-state record as the host passes it: a 56-byte header followed by fSize data bytes,
// numbers in the machine's byte order. The host allocates the record (56 + the size that
// GetChunkSize answered) and owns it. Code that reads a record from outside reads the header
// fields by byte offset and never past 56 + fSize.
struct AAX_SPlugInChunk
{
    int32_t fSize;               // number of data bytes
    int32_t fVersion;            // -1 when written by the library
    AAX_CTypeID fManufacturerID; // filled by the host
    AAX_CTypeID fProductID;      // filled by the host
    AAX_CTypeID fPlugInID;       // filled by the host
    AAX_CTypeID fChunkID;        // filled by the host
    unsigned char fName[32];     // NUL-padded name of the chunk
    unsigned char fData[1];      // first of fSize data bytes
};

constexpr size_t kAAX_ChunkHeaderSize = 56;
constexpr size_t kAAX_ChunkSizeOffset = 0;
constexpr size_t kAAX_ChunkVersionOffset = 4;
constexpr size_t kAAX_ChunkIDOffset = 20;
constexpr size_t kAAX_ChunkNameOffset = 24;
constexpr size_t kAAX_ChunkNameSize = 32;

static_assert(offsetof(AAX_SPlugInChunk, fVersion) == kAAX_ChunkVersionOffset, "version at 4");
static_assert(offsetof(AAX_SPlugInChunk, fChunkID) == kAAX_ChunkIDOffset, "chunk id at 20");
static_assert(offsetof(AAX_SPlugInChunk, fName) == kAAX_ChunkNameOffset, "name at 24");
static_assert(offsetof(AAX_SPlugInChunk, fData) == kAAX_ChunkHeaderSize, "data at 56");
