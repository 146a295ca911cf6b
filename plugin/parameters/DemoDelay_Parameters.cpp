/*
 * Builds the plug-in's parameter model and serves its one custom data block. Create makes the
 * object, whose constructor fills the message text that GetCustomData later copies out. EffectInit
 * then has BuildParameters add the bypass, the tool switches and presets, and the band, count and
 * status parameters to the parameter manager, and afterwards tie packet fields to them. Running
 * out of memory is thrown as std::bad_alloc inside and turned into a null pointer or an error code
 * before control returns to the caller.
 */
#include "plugin/parameters/DemoDelay_Parameters.h"

#include "platform/aax/AAX_CBinaryDisplayDelegate.h"
#include "platform/aax/AAX_CBinaryTaperDelegate.h"
#include "platform/aax/AAX_CLinearTaperDelegate.h"
#include "platform/aax/AAX_CNumberDisplayDelegate.h"
#include "platform/aax/AAX_CParameter.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{

const char kInitialMessage[] = "Par Init";

constexpr int32_t kToolSteps = 1000;

// One row for a parameter outside the tool table. `field` is the packet field index that
// BuildParameters registers for `id`.
struct BandParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    int32_t steps;
    AAX_CFieldIndex field;
};

// Fields 41 to 45 continue directly after the tool parameters' 1 to 40; a new row needs a number
// that is not yet taken.
const BandParameter kBandParameters[] = {
    {calvento::kBandSwitchId, "chkfr", 0.0f, 2, 41},
    {calvento::kMinFrequencyId, "MinFrq", 0.0f, 100, 42},
    {calvento::kMaxFrequencyId, "MaxFrq", calvento::kMaxFrequencyDefault, 100, 43},
    {calvento::kToolCountId, "NTools", 0.0f, 20, 44},
    {calvento::kStatusId, "Comm", 0.0f, 100, 45},
};

#ifdef CALVENTO_FAULT_TEXT_DOES_NOT_READ_BACK
// A fault for the validator's tests only (tests/host/validate): "maxfr" shows its value in percent
// but reads a text as a plain value, so its text does not read back.
class PercentShownDelegate : public AAX_CNumberDisplayDelegate<float, 2>
{
public:
    using AAX_CNumberDisplayDelegate<float, 2>::ValueToString;
    // Keeps the derived type when the delegate is cloned; the inherited Clone would give a plain
    // number display without the percent scaling.
    PercentShownDelegate* Clone() const override { return new PercentShownDelegate(*this); }
    bool ValueToString(float value, AAX_CString* text) const override
    {
        return AAX_CNumberDisplayDelegate<float, 2>::ValueToString(value * 100.0f, text);
    }
};
#endif

// The taper runs linearly from 0 to 1, so a parameter's real value equals its normalized value,
// and the encodings in ParameterIds.h apply to both. The display shows two decimals.
std::unique_ptr<AAX_CParameter<float>> MakeFloatParameter(const char* id, const char* name,
                                                          float defaultValue, int32_t steps)
{
#ifdef CALVENTO_FAULT_TEXT_DOES_NOT_READ_BACK
    if (std::strcmp(id, calvento::kMaxFrequencyId) == 0)
    {
        auto parameter = std::make_unique<AAX_CParameter<float>>(
            id, AAX_CString(name), defaultValue, AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
            PercentShownDelegate(), true);
        parameter->SetNumberOfSteps(steps);
        return parameter;
    }
#endif
    auto parameter = std::make_unique<AAX_CParameter<float>>(
        id, AAX_CString(name), defaultValue, AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
        AAX_CNumberDisplayDelegate<float, 2>(), true);
    parameter->SetNumberOfSteps(steps);
    return parameter;
}

} // namespace

DemoDelay_Parameters::DemoDelay_Parameters()
{
    std::memset(mMessage, 0, sizeof mMessage);
    // sizeof includes the NUL, so 9 bytes are copied for the 8 characters of the text.
    std::memcpy(mMessage, kInitialMessage, sizeof kInitialMessage);
}

AAX_CEffectParameters* DemoDelay_Parameters::Create()
{
    try
    {
        return new DemoDelay_Parameters();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

AAX_Result DemoDelay_Parameters::GetCustomData(AAX_CTypeID blockId, uint32_t size, void* data,
                                               uint32_t* written) const
{
    if (blockId != kMessageBlockID)
        return AAX_ERROR_UNKNOWN_DATA_BLOCK;
    if (!data)
        return AAX_ERROR_NULL_OBJECT;
    // The NUL counts too: the initial text needs 9 bytes, and a block of 8 is refused before
    // anything is copied.
    const size_t needed = std::strlen(mMessage) + 1;
    if (size < needed)
        return AAX_ERROR_BAD_ARGUMENT;
    std::memcpy(data, mMessage, needed);
    if (written)
        *written = static_cast<uint32_t>(needed);
    return AAX_SUCCESS;
}

AAX_Result DemoDelay_Parameters::EffectInit()
{
    try
    {
        BuildParameters();
    }
    catch (const std::bad_alloc&)
    {
        // Building may have stopped halfway, so both the parameters and the packets registered so
        // far are removed and no partial model remains.
        mParameterManager.RemoveAllParameters();
        mPacketDispatcher.Clear();
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
}

// Throws std::bad_alloc when memory runs out; EffectInit then empties the list.
void DemoDelay_Parameters::BuildParameters()
{
    // Both helpers turn a refusal into std::bad_alloc, so that the single catch in EffectInit
    // covers failed additions and registrations as well as failed allocations.
    auto add = [this](std::unique_ptr<AAX_IParameter> parameter)
    {
        if (!mParameterManager.AddParameter(parameter.release()))
            throw std::bad_alloc();
    };
    auto registerPacket = [this](AAX_CParamID id, AAX_CFieldIndex field)
    {
        if (mPacketDispatcher.RegisterPacket(id, field) != AAX_SUCCESS)
            throw std::bad_alloc();
    };

    auto bypass = std::make_unique<AAX_CParameter<bool>>(
        cDefaultMasterBypassID, AAX_CString("Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
        AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    add(std::move(bypass));

    // Kept as a plain pointer because ownership moves on with add(); it is used again after the
    // loop.
    AAX_CParameter<float>* firstTool = nullptr;
    for (const char* id : calvento::kToolParameterIds)
    {
        auto parameter = MakeFloatParameter(id, id, 0.0f, kToolSteps);
        if (!firstTool)
            firstTool = parameter.get();
        add(std::move(parameter));
    }
    // The table starts with "Par1", so the first tool's switch defaults to on while the other tool
    // parameters default to 0.
    firstTool->SetDefaultValue(1.0f);

    for (const BandParameter& band : kBandParameters)
        add(MakeFloatParameter(band.id, band.name, band.defaultValue, band.steps));

    // Table entry i gets field i + 1: "Par1" is field 1, "Men1" field 21 and "Men20" field 40. The
    // bypass parameter is not registered here.
    for (int i = 0; i < calvento::kToolParameterCount; ++i)
        registerPacket(calvento::kToolParameterIds[i], i + 1);
    for (const BandParameter& band : kBandParameters)
        registerPacket(band.id, band.field);
}
