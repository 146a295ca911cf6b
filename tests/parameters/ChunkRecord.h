#pragma once

#include "platform/aax/AAX_CBinaryDisplayDelegate.h"
#include "platform/aax/AAX_CBinaryTaperDelegate.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_CLinearTaperDelegate.h"
#include "platform/aax/AAX_CNumberDisplayDelegate.h"
#include "platform/aax/AAX_CParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Chunk records as a host holds them, built byte by byte. Every record is allocated with
// exactly 56 + size bytes (no more), so that a read past its end is caught by the sanitizer.
class Record
{
public:
    // A record of 56 + max(size, 0) bytes: the size field, the chunk identifier, and `data`
    // cut or padded with zero bytes to the size.
    Record(const std::vector<unsigned char>& data, int32_t sizeField,
           AAX_CTypeID chunkId = kAAX_ControlsChunkID)
        : mBytes(kAAX_ChunkHeaderSize + static_cast<size_t>(std::max<int32_t>(sizeField, 0)))
    {
        std::memcpy(mBytes.data(), &sizeField, 4);
        std::memcpy(mBytes.data() + kAAX_ChunkIDOffset, &chunkId, 4);
        std::copy_n(data.begin(), std::min(data.size(), mBytes.size() - kAAX_ChunkHeaderSize),
                    mBytes.begin() + kAAX_ChunkHeaderSize);
    }

    // A record made by the model: the host asks for the size, allocates, fills the chunk
    // identifier (and leaves its other header bytes at 0xEE) and asks for the chunk.
    static Record Save(AAX_CEffectParameters& model)
    {
        uint32_t size = 0;
        EXPECT_EQ(model.GetChunkSize(kAAX_ControlsChunkID, &size), AAX_SUCCESS);
        Record record;
        record.mBytes.assign(kAAX_ChunkHeaderSize + size, 0xEE);
        const AAX_CTypeID id = kAAX_ControlsChunkID;
        std::memcpy(record.mBytes.data() + kAAX_ChunkIDOffset, &id, 4);
        EXPECT_EQ(model.GetChunk(kAAX_ControlsChunkID, record.get()), AAX_SUCCESS);
        return record;
    }

    AAX_SPlugInChunk* get() { return reinterpret_cast<AAX_SPlugInChunk*>(mBytes.data()); }
    const std::vector<unsigned char>& bytes() const { return mBytes; }
    std::vector<unsigned char> data() const
    {
        return {mBytes.begin() + kAAX_ChunkHeaderSize, mBytes.end()};
    }

private:
    Record() = default;
    std::vector<unsigned char> mBytes;
};

// The data area of a record: the marker, then entries as the format lays them out.
class DataBuilder
{
public:
    DataBuilder() : mData{1, 1, 1, 1} {}

    // Tag and name, NUL, padding to a multiple of 4, then the value bytes as given.
    DataBuilder& Entry(const std::string& tagAndName, const std::vector<unsigned char>& value)
    {
        mData.insert(mData.end(), tagAndName.begin(), tagAndName.end());
        mData.push_back(0);
        Pad();
        mData.insert(mData.end(), value.begin(), value.end());
        return *this;
    }
    DataBuilder& Double(const std::string& name, double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return Entry("d_" + name, BigEndian(bits, 8));
    }
    DataBuilder& Float(const std::string& name, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Entry("f_" + name, BigEndian(bits, 4));
    }
    DataBuilder& Int32(const std::string& name, int32_t value)
    {
        return Entry("l_" + name, BigEndian(static_cast<uint32_t>(value), 4));
    }
    DataBuilder& Int16(const std::string& name, int16_t value)
    {
        std::vector<unsigned char> bytes = BigEndian(static_cast<uint16_t>(value), 2);
        bytes.push_back(0);
        bytes.push_back(0);
        return Entry("s_" + name, bytes);
    }
    DataBuilder& Text(const std::string& name, const std::string& text)
    {
        std::vector<unsigned char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return Entry("r_" + name, bytes);
    }
    DataBuilder& Raw(const std::vector<unsigned char>& bytes)
    {
        mData.insert(mData.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<unsigned char>& data() const { return mData; }
    Record record(AAX_CTypeID chunkId = kAAX_ControlsChunkID) const
    {
        return Record(mData, static_cast<int32_t>(mData.size()), chunkId);
    }

    static std::vector<unsigned char> BigEndian(uint64_t value, int bytes)
    {
        std::vector<unsigned char> out;
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return out;
    }

private:
    void Pad()
    {
        while (mData.size() % 4 != 0)
            mData.push_back(0);
    }

    std::vector<unsigned char> mData;
};
