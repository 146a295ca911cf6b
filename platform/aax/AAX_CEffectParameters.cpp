/*
 * Implements the model side of a plug-in: the host's calls for parameters by ID or index, and the
 * saved state as one chunk. A call by ID looks the parameter up in mParameterManager and reports
 * an unknown ID before a missing out pointer. Initialize runs EffectInit and then excludes the
 * master bypass from saving. BuildValueList feeds GetChunkSize and GetChunk, which must be called
 * in that order, as they share mChunkSize; SetChunk and CompareActiveChunk read a record back
 * through ReadRecord and match its entries to parameters by ID and value type.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_IAutomationDelegate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{

// The shape of every read of one parameter's property: unknown parameter, missing out
// pointer, or the value.
template <typename Out, typename Read>
AAX_Result ReadProperty(const AAX_IParameter* parameter, Out* out, Read read)
{
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!out)
        return AAX_ERROR_NULL_OBJECT;
    read(*parameter, *out);
    return AAX_SUCCESS;
}

// The chunk holds two kinds of value: float and double parameters are stored as "d_", int32 and
// bool ones as "l_". Writing, restoring and comparing must agree on this mapping.
const char kDoubleTag[2] = {'d', '_'};
const char kInt32Tag[2] = {'l', '_'};

int32_t ReadInt32At(const AAX_SPlugInChunk* chunk, size_t offset)
{
    int32_t value;
    // memcpy works at an offset of any alignment. Header fields are in the machine's byte order,
    // unlike the big-endian values in the list.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(chunk) + offset, sizeof value);
    return value;
}

void WriteInt32At(AAX_SPlugInChunk* chunk, size_t offset, int32_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(chunk) + offset, &value, sizeof value);
}

// Reads the value list of a record from outside: its size field is the truth, and nothing
// past 56 + size is read.
void ReadRecord(const AAX_SPlugInChunk* chunk, AAX_CChunkValueList* list)
{
    // Read takes the size as a signed number, so a negative one gives an empty list instead of a
    // huge length.
    const int32_t size = ReadInt32At(chunk, kAAX_ChunkSizeOffset);
    list->Read(reinterpret_cast<const unsigned char*>(chunk) + kAAX_ChunkHeaderSize, size);
}

// Narrows a stored double without overflowing: values beyond float's range become its
// largest finite values; NaN stays NaN (and is then refused by the parameter).
float NarrowToFloat(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    // Clamping happens in double, before the cast, because converting a double outside float's
    // range is undefined: 1e300 becomes FLT_MAX.
    return static_cast<float>(
        std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller,
                                             AAX_IAutomationDelegate* automation)
{
    mController = controller;
    mAutomation = automation;
    // A repeated call only renews the two links; running EffectInit again would meet the
    // parameters that already exist.
    if (mParameterManager.NumParameters() > 0)
        return AAX_SUCCESS;

    const AAX_Result result = EffectInit();
    if (result != AAX_SUCCESS)
    {
        // Drops what a failed EffectInit left behind, so a later Initialize sees no parameters and
        // runs EffectInit again.
        mParameterManager.RemoveAllParameters();
        mPacketDispatcher.Clear();
        return result;
    }
    AAX_CString bypass;
    GetMasterBypassParameter(&bypass);
    FilterParameterIDOnSave(bypass.Get());
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::FilterParameterIDOnSave(AAX_CParamID id)
{
    if (!id)
        return;
    try
    {
        // Adding an ID twice does no harm, as IsSaved only asks whether it is present. When memory
        // runs out the ID is not added and its parameter stays part of the saved state.
        mFilteredParameters.emplace_back(id);
    }
    catch (const std::bad_alloc&)
    {
    }
}

// Writing, restoring and comparing the chunk all ask this, so a filtered parameter is neither
// stored, nor overwritten by a chunk, nor able to make a comparison fail.
bool AAX_CEffectParameters::IsSaved(const AAX_IParameter& parameter) const
{
    return std::find(mFilteredParameters.begin(), mFilteredParameters.end(),
                     parameter.Identifier()) == mFilteredParameters.end();
}

// ---- values ----------------------------------------------------------------------------

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), value,
                        [](const AAX_IParameter& p, auto& o) { o = p.GetNormalizedValue(); });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(value))
        return AAX_ERROR_BAD_ARGUMENT;
    // With a delegate, an automatable parameter is not changed here: a request is posted and its
    // result returned. Without one, or for a parameter that is not automatable, the value is set
    // at once.
    if (mAutomation && parameter->Automatable())
        return mAutomation->PostSetValueRequest(parameter->Identifier(), value);
    parameter->SetNormalizedValue(value);
    return AAX_SUCCESS;
}

// Sets the value directly, without a request to the automation delegate, unlike
// SetParameterNormalizedValue. A value the parameter refuses is reported as
// AAX_ERROR_BAD_ARGUMENT.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return parameter->SetNormalizedValue(value) ? AAX_SUCCESS : AAX_ERROR_BAD_ARGUMENT;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return mAutomation ? mAutomation->PostTouchRequest(parameter->Identifier()) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return mAutomation ? mAutomation->PostReleaseRequest(parameter->Identifier()) : AAX_SUCCESS;
}

// ---- enumeration -----------------------------------------------------------------------

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

// Gives the default ID without looking whether such a parameter exists; Initialize uses it to
// filter that ID from the saved state.
AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_CString* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    id->Set(cDefaultMasterBypassID);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const
{
    const int32_t found = mParameterManager.GetParameterIndex(id);
    if (found < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!index)
        return AAX_ERROR_NULL_OBJECT;
    *index = found;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_CString* id) const
{
    return ReadProperty(mParameterManager.GetParameter(index), id,
                        [](const AAX_IParameter& p, auto& o) { o.Set(p.Identifier()); });
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_CString* name) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), name,
                        [](const AAX_IParameter& p, auto& o) { o = p.Name(); });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id,
                                                            bool* automatable) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), automatable,
                        [](const AAX_IParameter& p, auto& o) { o = p.Automatable(); });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), steps,
                        [](const AAX_IParameter& p, auto& o) { o = p.GetNumberOfSteps(); });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), type,
                        [](const AAX_IParameter& p, auto& o) { o = p.GetType(); });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id,
                                                                     double* value) const
{
    return ReadProperty(mParameterManager.GetParameterByID(id), value,
                        [](const AAX_IParameter& p, auto& o)
                        { o = p.GetNormalizedDefaultValue(); });
}

AAX_Result AAX_CEffectParameters::SetParameterDefaultNormalizedValue(AAX_CParamID id, double value)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return parameter->SetNormalizedDefaultValue(value) ? AAX_SUCCESS : AAX_ERROR_BAD_ARGUMENT;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, AAX_CString* text,
                                                          int32_t maxLength) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!text)
        return AAX_ERROR_NULL_OBJECT;
    return parameter->GetValueString(maxLength, text) ? AAX_SUCCESS
                                                      : AAX_ERROR_INVALID_STRING_CONVERSION;
}

// Gives the text for the passed normalized value, not for the current one; the parameter is const
// here and keeps its value.
AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value,
                                                              AAX_CString* text,
                                                              int32_t maxLength) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!text)
        return AAX_ERROR_NULL_OBJECT;
    return parameter->GetStringFromNormalizedValue(value, maxLength, text)
               ? AAX_SUCCESS
               : AAX_ERROR_INVALID_STRING_CONVERSION;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID id, double* value,
                                                              const AAX_CString& text) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!value)
        return AAX_ERROR_NULL_OBJECT;
    return parameter->GetNormalizedValueFromString(text, value)
               ? AAX_SUCCESS
               : AAX_ERROR_INVALID_STRING_CONVERSION;
}

// ---- custom data -----------------------------------------------------------------------

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, uint32_t, void*, uint32_t*) const
{
    // This base knows no custom blocks, and the caller's buffer and size are left untouched.
    return AAX_ERROR_UNKNOWN_DATA_BLOCK;
}

AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, uint32_t, const void*)
{
    return AAX_SUCCESS;
}

// ---- saved state -----------------------------------------------------------------------

bool AAX_CEffectParameters::BuildValueList(AAX_CChunkValueList* list) const
{
    list->Clear();
#ifdef CALVENTO_FAULT_STATE_DROPS_LAST_ENTRY
    // A fault for the validator's tests only (tests/host/validate): the last saved parameter is
    // left out of the chunk.
    int32_t dropped = mParameterManager.NumParameters() - 1;
    // Steps back over filtered parameters, which would not be written anyway; -1 when none is
    // saved, and then nothing is dropped.
    while (dropped >= 0 && !IsSaved(*mParameterManager.GetParameter(dropped)))
        --dropped;
#endif
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        const AAX_IParameter& parameter = *mParameterManager.GetParameter(i);
        if (!IsSaved(parameter))
            continue;
#ifdef CALVENTO_FAULT_STATE_DROPS_LAST_ENTRY
        if (i == dropped)
            continue;
#endif
        float floatValue = 0.0f;
        int32_t intValue = 0;
        bool boolValue = false;
        double doubleValue = 0.0;
        bool added = true;
        // The first getter that answers decides the stored type. A finite float is widened to
        // double exactly, so NarrowToFloat later gives back the same float; a bool becomes 0 or 1.
        // A parameter that answers none of the four is left out without an error, as `added` stays
        // true.
        if (parameter.GetValueAsFloat(&floatValue))
            added = list->AddDouble(parameter.Identifier(), static_cast<double>(floatValue));
        else if (parameter.GetValueAsInt32(&intValue))
            added = list->AddInt32(parameter.Identifier(), intValue);
        else if (parameter.GetValueAsBool(&boolValue))
            added = list->AddInt32(parameter.Identifier(), boolValue ? 1 : 0);
        else if (parameter.GetValueAsDouble(&doubleValue))
            added = list->AddDouble(parameter.Identifier(), doubleValue);
        if (!added)
            return false;
    }
    return true;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const
{
    if (!chunkId)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0)
    {
        *chunkId = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *chunkId = kAAX_ControlsChunkID;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID chunkId, uint32_t* size)
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    if (chunkId != kAAX_ControlsChunkID)
    {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    AAX_CChunkValueList list;
    if (!BuildValueList(&list))
        return AAX_ERROR_NULL_OBJECT;
    const size_t built = list.Size();
    // The record's size field is a signed 32-bit number, so a larger list could not be described
    // by it.
    if (built > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // Remembered for GetChunk, which writes this many bytes after the header. The size covers the
    // value list alone, not the header.
    mChunkSize = static_cast<uint32_t>(built);
    *size = mChunkSize;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk)
{
    if (chunkId != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    AAX_CChunkValueList list;
    if (!BuildValueList(&list))
        return AAX_ERROR_NULL_OBJECT;
    // 0 means GetChunkSize has not succeeded yet, as even an empty list has the 4 marker bytes. A
    // different size means the set of saved parameters changed since then; changed values alone
    // keep the size, since each takes a fixed 8 or 4 bytes. Without this check the list might not
    // match the buffer the caller sized by the earlier answer.
    if (mChunkSize == 0 || list.Size() != mChunkSize)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;

    unsigned char* record = reinterpret_cast<unsigned char*>(chunk);
    // Version, name and size are filled in here; the ID field is left as the caller passed it.
    WriteInt32At(chunk, kAAX_ChunkVersionOffset, -1);
    std::memset(record + kAAX_ChunkNameOffset, 0, kAAX_ChunkNameSize);
    // Copies at most one byte less than the field, so the last byte stays NUL from the clearing
    // above.
    std::memcpy(record + kAAX_ChunkNameOffset, kAAX_ControlsChunkName,
                std::min(std::strlen(kAAX_ControlsChunkName), kAAX_ChunkNameSize - 1));
    if (!list.Write(record + kAAX_ChunkHeaderSize, mChunkSize))
        return AAX_ERROR_BAD_ARGUMENT;
    WriteInt32At(chunk, kAAX_ChunkSizeOffset, static_cast<int32_t>(mChunkSize));
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    if (chunkId != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    AAX_CChunkValueList list;
    ReadRecord(chunk, &list);

    // Each search starts after the previous match. Entries are written in parameter order, so the
    // next one is normally found at the first look, and Find wraps around for records in another
    // order.
    int64_t last = -1;
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        AAX_IParameter& parameter = *mParameterManager.GetParameter(i);
        if (!IsSaved(parameter))
            continue;
        float floatValue = 0.0f;
        int32_t intValue = 0;
        bool boolValue = false;
        double doubleValue = 0.0;
        // The getters are called only to learn the kind of value; the current values they return
        // are not used.
        const bool isFloat = parameter.GetValueAsFloat(&floatValue);
        const bool isDouble = !isFloat && parameter.GetValueAsDouble(&doubleValue);
        const bool isInt = parameter.GetValueAsInt32(&intValue);
        const bool isBool = parameter.GetValueAsBool(&boolValue);
        const char* tag = (isFloat || isDouble) ? kDoubleTag
                          : (isInt || isBool)   ? kInt32Tag
                                                : nullptr;
        if (!tag)
            continue;
        const int64_t found = list.Find(parameter.Identifier(), tag, last);
        // A parameter without an entry of its ID and type keeps its current value, so a record
        // holding fewer parameters still loads.
        if (found < 0)
            continue;
        last = found;
        const AAX_CChunkValueList::Entry& entry = list.At(static_cast<size_t>(found));
        // Values go straight to the parameter, without the automation delegate. For a bool, any
        // non-zero integer reads as true.
        if (isFloat)
            parameter.SetValueWithFloat(NarrowToFloat(entry.doubleValue));
        else if (isDouble)
            parameter.SetValueWithDouble(entry.doubleValue);
        else if (isInt)
            parameter.SetValueWithInt32(entry.intValue);
        else
            parameter.SetValueWithBool(entry.intValue != 0);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk,
                                                     AAX_CBoolean* isEqual) const
{
    if (!chunk || !isEqual)
        return AAX_ERROR_NULL_OBJECT;
    // A record with another ID has nothing to compare with the parameters here and counts as
    // equal, with success.
    if (static_cast<AAX_CTypeID>(ReadInt32At(chunk, kAAX_ChunkIDOffset)) != kAAX_ControlsChunkID)
    {
        *isEqual = 1;
        return AAX_SUCCESS;
    }
    AAX_CChunkValueList list;
    ReadRecord(chunk, &list);
    *isEqual = 0;
    if (mParameterManager.NumParameters() == 0)
    {
        *isEqual = 1;
        return AAX_SUCCESS;
    }

    int64_t last = -1;
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        const AAX_IParameter& parameter = *mParameterManager.GetParameter(i);
        if (!IsSaved(parameter))
            continue;
        float floatValue = 0.0f;
        int32_t intValue = 0;
        bool boolValue = false;
        double doubleValue = 0.0;
        bool equal = false;
        // `equal` stays false when no entry is found, so a missing value counts as a difference,
        // whereas SetChunk passes over it. Entries that belong to no parameter are not looked at.
        if (parameter.GetValueAsFloat(&floatValue))
        {
            const int64_t found = list.Find(parameter.Identifier(), kDoubleTag, last);
            if (found >= 0)
            {
                last = found;
                // The stored double is narrowed first, so that both sides have float precision; a
                // stored NaN equals nothing and so counts as a difference.
                equal =
                    NarrowToFloat(list.At(static_cast<size_t>(found)).doubleValue) == floatValue;
            }
        }
        else if (parameter.GetValueAsDouble(&doubleValue))
        {
            const int64_t found = list.Find(parameter.Identifier(), kDoubleTag, last);
            if (found >= 0)
            {
                last = found;
                // Doubles are compared as floats, so differences below float precision are
                // ignored: 1.000000001 and 1.0 both narrow to 1.0f and count as equal.
                equal = NarrowToFloat(list.At(static_cast<size_t>(found)).doubleValue) ==
                        NarrowToFloat(doubleValue);
            }
        }
        else if (parameter.GetValueAsInt32(&intValue) || parameter.GetValueAsBool(&boolValue))
        {
            const int64_t found = list.Find(parameter.Identifier(), kInt32Tag, last);
            if (found >= 0)
            {
                last = found;
                const int32_t stored = list.At(static_cast<size_t>(found)).intValue;
                // Asks again which getter answered. A bool matches by truth, so a stored 5 equals
                // true.
                equal = parameter.GetValueAsInt32(&intValue) ? stored == intValue
                                                             : (stored != 0) == boolValue;
            }
        }
        else
        {
            continue; // a kind of value that the chunk does not hold
        }
        // The first difference ends the comparison; *isEqual is still 0 from above, and the call
        // itself succeeded.
        if (!equal)
            return AAX_SUCCESS;
    }
    *isEqual = 1;
    return AAX_SUCCESS;
}
