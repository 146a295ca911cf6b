// Feeds bytes to the parameter model's saved-state reader (SetChunk, CompareActiveChunk) as
// three records, each allocated with exactly 56 + size bytes: the input as a whole record
// (when its size field fits the input), the input as the data of a record, and the input
// behind the marker. Afterwards every parameter must still hold a value in its range, and
// the model must still save a chunk of its fixed size.

#include "platform/aax/AAX_CEffectParameters.h"
#include "plugin/parameters/DemoDelay_Parameters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

AAX_CEffectParameters& Model()
{
    static AAX_CEffectParameters* model = []
    {
        AAX_CEffectParameters* made = DemoDelay_Parameters::Create();
        if (!made || made->Initialize(nullptr, nullptr) != AAX_SUCCESS)
            std::abort();
        return made;
    }();
    return *model;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Feed(std::vector<unsigned char>& record)
{
    AAX_CEffectParameters& model = Model();
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    AAX_CBoolean equal = 9;
    Check(model.CompareActiveChunk(chunk, &equal) == AAX_SUCCESS && equal <= 1);
    Check(model.SetChunk(kAAX_ControlsChunkID, chunk) == AAX_SUCCESS);

    int32_t count = 0;
    model.GetNumberOfParameters(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_CString id;
        double value = -1.0;
        model.GetParameterIDFromIndex(i, &id);
        model.GetParameterNormalizedValue(id.Get(), &value);
        Check(value >= 0.0 && value <= 1.0);
    }
}

std::vector<unsigned char> RecordAround(const unsigned char* data, size_t size, bool marker)
{
    const size_t dataSize = size + (marker ? 4 : 0);
    std::vector<unsigned char> record(kAAX_ChunkHeaderSize + dataSize, 0);
    const int32_t sizeField = static_cast<int32_t>(dataSize);
    const AAX_CTypeID id = kAAX_ControlsChunkID;
    std::memcpy(record.data(), &sizeField, 4);
    std::memcpy(record.data() + kAAX_ChunkIDOffset, &id, 4);
    unsigned char* out = record.data() + kAAX_ChunkHeaderSize;
    if (marker)
    {
        std::memset(out, 1, 4);
        out += 4;
    }
    if (size)
        std::memcpy(out, data, size);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    if (size >= kAAX_ChunkHeaderSize)
    {
        int32_t sizeField;
        std::memcpy(&sizeField, data, 4);
        const int64_t available = static_cast<int64_t>(size - kAAX_ChunkHeaderSize);
        if (sizeField <= available)
        {
            const size_t take = kAAX_ChunkHeaderSize + (sizeField > 0 ? sizeField : 0);
            std::vector<unsigned char> record(data, data + take);
            Feed(record);
        }
    }

    std::vector<unsigned char> plain = RecordAround(data, size, false);
    Feed(plain);
    std::vector<unsigned char> marked = RecordAround(data, size, true);
    Feed(marked);

    uint32_t chunkSize = 0;
    Check(Model().GetChunkSize(kAAX_ControlsChunkID, &chunkSize) == AAX_SUCCESS &&
          chunkSize == 728);
    return 0;
}
