/*
 * Supplies the neutral base behaviour of an offline processor: it keeps the bindings, selection
 * bounds and location that a subclass reads through the protected getters. The pass methods touch
 * no state, so an override need not call the base version. Overrides of Initialize,
 * InitOutputBounds or SetLocation must, or those getters go stale.
 */
#include "platform/aax/AAX_CHostProcessor.h"

AAX_Result AAX_CHostProcessor::Initialize(AAX_IController* controller,
                                          AAX_IHostProcessorDelegate* delegate,
                                          AAX_IEffectParameters* effectParameters)
{
    mController = controller;
    mDelegate = delegate;
    mEffectParameters = effectParameters;
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::Uninitialize()
{
    // Nothing is released because the pointers are borrowed; the source bounds and location keep
    // their last values.
    mController = nullptr;
    mDelegate = nullptr;
    mEffectParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::InitOutputBounds(int64_t iSrcStart, int64_t iSrcEnd,
                                                int64_t* oDstStart, int64_t* oDstEnd)
{
    // Tested before the members change, so a refused call leaves the earlier bounds in place.
    if (oDstStart == nullptr || oDstEnd == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mSrcStart = iSrcStart;
    mSrcEnd = iSrcEnd;
    // Virtual call, made after the source bounds are stored so that an override can read them; by
    // default 1000 to 5000 stays 1000 to 5000.
    return TranslateOutputBounds(iSrcStart, iSrcEnd, *oDstStart, *oDstEnd);
}

AAX_Result AAX_CHostProcessor::SetLocation(int64_t iSample)
{
    mLocation = iSample;
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::RenderAudio(const float* const[], int32_t, float* const[], int32_t,
                                           int32_t*)
{
    // Neither the output buffers nor the window size is written.
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::PreRender(int32_t, int32_t, int32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::PostRender()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::AnalyzeAudio(const float* const[], int32_t, int32_t*)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::PreAnalyze(int32_t, int32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::PostAnalyze()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::GetClipNameSuffix(int32_t, AAX_CString*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CHostProcessor::TranslateOutputBounds(int64_t iSrcStart, int64_t iSrcEnd,
                                                     int64_t& oDstStart, int64_t& oDstEnd)
{
    oDstStart = iSrcStart;
    oDstEnd = iSrcEnd;
    return AAX_SUCCESS;
}

AAX_Result AAX_CHostProcessor::GetAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                                        int64_t inLocation, int32_t* ioNumSamples)
{
    // The sample count stays unchanged here, so callers must check the result before using it.
    if (mDelegate == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return mDelegate->GetAudio(inAudioIns, inAudioInCount, inLocation, ioNumSamples);
}

int32_t AAX_CHostProcessor::GetSideChainInputNum()
{
    return mDelegate != nullptr ? mDelegate->GetSideChainInputNum() : 0;
}
