#pragma once

// The offline (AudioSuite) processing side of a plug-in instance: the object a host makes
// through the effect's host-processor factory and drives, on its offline-processing thread,
// through an analysis pass and a render pass over the user's selection.
//
// Order of the host's calls for one render: Initialize (once per object), PreAnalyze,
// AnalyzeAudio per block, PostAnalyze, InitOutputBounds, PreRender, RenderAudio per block,
// PostRender. Sample blocks are arrays of per-channel pointers to 32-bit float samples;
// the window size is the block's frame count. Every operation below runs on the
// [host offline thread].

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/ACFAPI.h"

class AAX_IController;
class AAX_IEffectParameters;

// What the host offers a processor besides the blocks it passes: random access to the
// selection's audio and the side-chain input.
class AAX_IHostProcessorDelegate
{
public:
    virtual ~AAX_IHostProcessorDelegate() = default;
    // Fills up to *ioNumSamples frames of each of `inAudioInCount` channels from `inLocation`;
    // *ioNumSamples becomes the frames delivered.
    virtual AAX_Result GetAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                                int64_t inLocation, int32_t* ioNumSamples) = 0;
    virtual int32_t GetSideChainInputNum() = 0;
};

// The host's view of a processor, in slot order.
class AAX_IHostProcessor : public IACFUnknown
{
public:
    // Binds the host's controller, the host-processor delegate and the instance's parameter
    // model (each borrowed, each may be null; all outlive the processor's use of them).
    virtual AAX_Result Initialize(AAX_IController* controller, AAX_IHostProcessorDelegate* delegate,
                                  AAX_IEffectParameters* effectParameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // The bounds of the rendered clip for a selection from iSrcStart to iSrcEnd (frames).
    virtual AAX_Result InitOutputBounds(int64_t iSrcStart, int64_t iSrcEnd, int64_t* oDstStart,
                                        int64_t* oDstEnd) = 0;
    virtual AAX_Result SetLocation(int64_t iSample) = 0;
    virtual AAX_Result RenderAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                                   float* const iAudioOuts[], int32_t iAudioOutCount,
                                   int32_t* ioWindowSize) = 0;
    virtual AAX_Result PreRender(int32_t inAudioInCount, int32_t iAudioOutCount,
                                 int32_t iWindowSize) = 0;
    virtual AAX_Result PostRender() = 0;
    virtual AAX_Result AnalyzeAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                                    int32_t* ioWindowSize) = 0;
    virtual AAX_Result PreAnalyze(int32_t inAudioInCount, int32_t iWindowSize) = 0;
    virtual AAX_Result PostAnalyze() = 0;
    // A text the host appends to the rendered clip's name.
    virtual AAX_Result GetClipNameSuffix(int32_t inMaxLength, AAX_CString* outString) const = 0;

protected:
    ~AAX_IHostProcessor() = default;
};

// The library base of a plug-in's processor: reference counting (it counts as a live object
// of the module), the bindings, the selection bounds and the location. The passes do nothing
// and answer 0 until a subclass overrides them.
class AAX_CHostProcessor : public AAX_IHostProcessor, public CACFUnknown
{
public:
    AAX_CHostProcessor() = default;
    ~AAX_CHostProcessor() override = default;

    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        return CACFUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return CACFUnknown::AddRef(); }
    uint32_t Release() override { return CACFUnknown::Release(); }

    AAX_Result Initialize(AAX_IController* controller, AAX_IHostProcessorDelegate* delegate,
                          AAX_IEffectParameters* effectParameters) override;
    // Drops the bindings.
    AAX_Result Uninitialize() override;
    // Keeps the source bounds and answers destination bounds through TranslateOutputBounds
    // (equal to the source: the rendered clip has the selection's length). AAX_ERROR_NULL_OBJECT
    // when an output pointer is null.
    AAX_Result InitOutputBounds(int64_t iSrcStart, int64_t iSrcEnd, int64_t* oDstStart,
                                int64_t* oDstEnd) override;
    AAX_Result SetLocation(int64_t iSample) override;
    AAX_Result RenderAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                           float* const iAudioOuts[], int32_t iAudioOutCount,
                           int32_t* ioWindowSize) override;
    AAX_Result PreRender(int32_t inAudioInCount, int32_t iAudioOutCount,
                         int32_t iWindowSize) override;
    AAX_Result PostRender() override;
    AAX_Result AnalyzeAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                            int32_t* ioWindowSize) override;
    AAX_Result PreAnalyze(int32_t inAudioInCount, int32_t iWindowSize) override;
    AAX_Result PostAnalyze() override;
    // No suffix: AAX_ERROR_UNIMPLEMENTED.
    AAX_Result GetClipNameSuffix(int32_t inMaxLength, AAX_CString* outString) const override;

    // Destination bounds for source bounds: the same bounds.
    virtual AAX_Result TranslateOutputBounds(int64_t iSrcStart, int64_t iSrcEnd, int64_t& oDstStart,
                                             int64_t& oDstEnd);
    // Forwarded to the delegate; AAX_ERROR_NULL_OBJECT without one.
    virtual AAX_Result GetAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                                int64_t inLocation, int32_t* ioNumSamples);
    // Forwarded to the delegate; 0 without one.
    virtual int32_t GetSideChainInputNum();

protected:
    // What Initialize bound; null when nothing was.
    AAX_IController* Controller() const { return mController; }
    AAX_IHostProcessorDelegate* HostProcessorDelegate() const { return mDelegate; }
    AAX_IEffectParameters* EffectParameters() const { return mEffectParameters; }

    int64_t GetSrcStart() const { return mSrcStart; }
    int64_t GetSrcEnd() const { return mSrcEnd; }
    int64_t GetLocation() const { return mLocation; }

private:
    AAX_IController* mController = nullptr;
    AAX_IHostProcessorDelegate* mDelegate = nullptr;
    AAX_IEffectParameters* mEffectParameters = nullptr;
    int64_t mSrcStart = 0;
    int64_t mSrcEnd = 0;
    int64_t mLocation = 0;
};
