#include "platform/aax/AAX_CHostProcessor.h"

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <gtest/gtest.h>

namespace
{

// Answers fixed values that differ from the callers' starting values, and keeps the arguments it
// got, so a test can see that a call was passed on.
class Delegate : public AAX_IHostProcessorDelegate
{
public:
    AAX_Result GetAudio(const float* const[], int32_t count, int64_t location,
                        int32_t* frames) override
    {
        lastCount = count;
        lastLocation = location;
        *frames = 17;
        return AAX_SUCCESS;
    }
    int32_t GetSideChainInputNum() override { return 2; }

    // -1 is a value the tests do not pass, so it marks a call that has not arrived.
    int32_t lastCount = -1;
    int64_t lastLocation = -1;
};

// The kit seen from a subclass, as a plug-in's processor sees it.
class Processor : public AAX_CHostProcessor
{
public:
    using AAX_CHostProcessor::Controller;
    using AAX_CHostProcessor::EffectParameters;
    using AAX_CHostProcessor::GetLocation;
    using AAX_CHostProcessor::GetSrcEnd;
    using AAX_CHostProcessor::GetSrcStart;
    using AAX_CHostProcessor::HostProcessorDelegate;
};

// The tests need just the object's address, so these overrides do nothing.
class Parameters : public AAX_IEffectParameters
{
public:
    AAX_Result GetParameterNormalizedValue(AAX_CParamID, double*) const override { return 0; }
    AAX_Result SetParameterNormalizedValue(AAX_CParamID, double) override { return 0; }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID, double) override { return 0; }
    AAX_Result TouchParameter(AAX_CParamID) override { return 0; }
    AAX_Result ReleaseParameter(AAX_CParamID) override { return 0; }
};

class Controller : public AAX_IController
{
public:
    AAX_Result GetSampleRate(float* rate) const override
    {
        *rate = 44100.0f;
        return AAX_SUCCESS;
    }
};

} // namespace

TEST(HostProcessorKit, InitializeBindsAndUninitializeDrops)
{
    auto* processor = new Processor;
    Controller controller;
    Delegate delegate;
    Parameters parameters;
    EXPECT_EQ(processor->Initialize(&controller, &delegate, &parameters), AAX_SUCCESS);
    EXPECT_EQ(processor->Controller(), &controller);
    EXPECT_EQ(processor->HostProcessorDelegate(), &delegate);
    EXPECT_EQ(processor->EffectParameters(), &parameters);

    // Starts at 5 so that the 17 afterwards must have come from the delegate.
    int32_t frames = 5;
    EXPECT_EQ(processor->GetAudio(nullptr, 1, 1234, &frames), AAX_SUCCESS);
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(delegate.lastLocation, 1234);
    EXPECT_EQ(processor->GetSideChainInputNum(), 2);

    EXPECT_EQ(processor->Uninitialize(), AAX_SUCCESS);
    EXPECT_EQ(processor->Controller(), nullptr);
    EXPECT_EQ(processor->EffectParameters(), nullptr);
    // With the delegate dropped, GetAudio reports an error, while the side chain query falls back
    // to 0.
    EXPECT_EQ(processor->GetAudio(nullptr, 1, 0, &frames), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(processor->GetSideChainInputNum(), 0);
    // The object starts with one reference, so this Release destroys it and answers 0.
    EXPECT_EQ(processor->Release(), 0u);
}

TEST(HostProcessorKit, OutputBoundsAreTheSelectionBounds)
{
    auto* processor = new Processor;
    int64_t start = -1, end = -1;
    // The selection is handed back as the output range and also remembered as the source range.
    EXPECT_EQ(processor->InitOutputBounds(4800, 532800, &start, &end), AAX_SUCCESS);
    EXPECT_EQ(start, 4800);
    EXPECT_EQ(end, 532800);
    EXPECT_EQ(processor->GetSrcStart(), 4800);
    EXPECT_EQ(processor->GetSrcEnd(), 532800);
    // One missing pointer is enough for an error, though the other is valid.
    EXPECT_EQ(processor->InitOutputBounds(0, 10, nullptr, &end), AAX_ERROR_NULL_OBJECT);

    EXPECT_EQ(processor->SetLocation(99), AAX_SUCCESS);
    EXPECT_EQ(processor->GetLocation(), 99);

    AAX_CString suffix("kept");
    // The base class offers no suffix and must leave the caller's string alone.
    EXPECT_EQ(processor->GetClipNameSuffix(10, &suffix), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(suffix, "kept");
    processor->Release();
}

TEST(HostProcessorKit, CountsAsALiveObjectUntilReleased)
{
    // Compared as a difference, so objects alive elsewhere in the process do not matter.
    const int32_t before = CACFUnknown::LiveObjectCount();
    auto* processor = new Processor;
    EXPECT_EQ(CACFUnknown::LiveObjectCount(), before + 1);
    void* unknown = nullptr;
    // A successful query adds a reference, making two; that is why the first Release answers 1 and
    // the second 0.
    EXPECT_EQ(processor->QueryInterface(IID_IACFUnknown, &unknown), ACF_OK);
    EXPECT_EQ(processor->Release(), 1u);
    EXPECT_EQ(processor->Release(), 0u);
    EXPECT_EQ(CACFUnknown::LiveObjectCount(), before);
}
