#include "plugin/render/DemoDelay_HostProcessor.h"

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/folders/Folders.h"
#include "plugin/exchange/ExchangeLocation.h"
#include "plugin/link/CompanionLink.h"
#include "plugin/link/ProcessRequest.h"
#include "plugin/link/PublishStatus.h"
#include "plugin/protocol/ExchangeNames.h"
#include "plugin/protocol/StatusCodes.h"

#include <cstring>
#include <new>
#include <utility>

using namespace calvento;

namespace
{

// Parameters as seen without a bound model: none can be read, so each reads as 0.
class NoParameters : public AAX_IEffectParameters
{
public:
    AAX_Result GetParameterNormalizedValue(AAX_CParamID, double*) const override
    {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    AAX_Result SetParameterNormalizedValue(AAX_CParamID, double) override
    {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID, double) override
    {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    AAX_Result TouchParameter(AAX_CParamID) override { return AAX_ERROR_INVALID_PARAMETER_ID; }
    AAX_Result ReleaseParameter(AAX_CParamID) override { return AAX_ERROR_INVALID_PARAMETER_ID; }
};

// Channel 0's buffer of a block, or null when the host passed none.
template <typename Sample> Sample* FirstChannel(Sample* const blocks[], int32_t count)
{
    return blocks != nullptr && count > 0 ? blocks[0] : nullptr;
}

void CopyOrSilence(const float* input, float* output, int32_t frames)
{
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    if (input == nullptr)
        std::memset(output, 0, bytes);
    else if (input != output)
        std::memmove(output, input, bytes);
}

} // namespace

DemoDelay_HostProcessor::DemoDelay_HostProcessor() = default;

DemoDelay_HostProcessor::DemoDelay_HostProcessor(calvento::CompanionEndpoint endpoint)
    : mCompanion(std::move(endpoint))
{
}

DemoDelay_HostProcessor::~DemoDelay_HostProcessor()
{
    for (int channel = 0; channel < kChannels; ++channel)
    {
        mOut[channel].Abandon();
        mIn[channel].Close();
    }
    mClaim.Release();
}

AAX_CHostProcessor* DemoDelay_HostProcessor::Create()
{
    return new (std::nothrow) DemoDelay_HostProcessor();
}

void DemoDelay_HostProcessor::Fail(int code)
{
    PublishStatus(EffectParameters(), code, mRenderOk);
}

AAX_Result DemoDelay_HostProcessor::PreAnalyze(int32_t, int32_t)
{
#ifdef CALVENTO_FAULT_RENDER_LEAKS
    // Test-only fault (tests/host/validate): every render leaves a buffer behind.
    static char* volatile leaked = nullptr;
    leaked = new char[512];
    static_cast<void>(leaked);
#endif
    mRenderOk = true;
    mChannelCount = kChannels;
    PublishRunStarted(EffectParameters());
    const AAX_Result result =
        Controller() != nullptr ? Controller()->GetSampleRate(&mSampleRate) : AAX_ERROR_NULL_OBJECT;
    mFramesAnalysed = 0;
    OpenInterfaceOut(0);
    return result;
}

AAX_Result DemoDelay_HostProcessor::AnalyzeAudio(const float* const inAudioIns[],
                                                 int32_t inAudioInCount, int32_t* ioWindowSize)
{
    if (ioWindowSize == nullptr || !mRenderOk || *ioWindowSize <= 0)
        return AAX_SUCCESS;
    mFramesAnalysed += *ioWindowSize;
#ifdef CALVENTO_FAULT_FRAME_COUNT_OVERFLOWS
    // Test-only fault (tests/host/validate): frames counted in 32 bits from near the top.
    static volatile int32_t counted = 2147482647; // 1000 below the top
    counted = counted + *ioWindowSize;
#endif
#ifdef CALVENTO_FAULT_READS_PAST_BLOCK
    // Test-only fault (tests/host/validate): one sample past the host's block is read.
    if (const float* block = FirstChannel(inAudioIns, inAudioInCount))
        mScratch.assign(1, block[*ioWindowSize]);
#endif
    WriteInterfaceSamples(FirstChannel(inAudioIns, inAudioInCount), 0, *ioWindowSize);
    return AAX_SUCCESS;
}

AAX_Result DemoDelay_HostProcessor::PostAnalyze()
{
    CloseInterfaceOut(0);
    return AAX_SUCCESS;
}

AAX_Result DemoDelay_HostProcessor::PreRender(int32_t, int32_t, int32_t)
{
    if (!mRenderOk)
        return AAX_SUCCESS;
    SendProcessRequest();
    // The file is opened whatever the request's outcome: unprocessed, it still passes.
    OpenInterfaceIn(0);
    return AAX_SUCCESS;
}

AAX_Result DemoDelay_HostProcessor::RenderAudio(const float* const inAudioIns[],
                                                int32_t inAudioInCount, float* const iAudioOuts[],
                                                int32_t iAudioOutCount, int32_t* ioWindowSize)
{
    if (inAudioInCount != iAudioOutCount || ioWindowSize == nullptr)
        return AAX_ERROR_RENDER_CHANNELS;
    const int32_t frames = *ioWindowSize;
    if (frames <= 0)
        return AAX_SUCCESS;

    const float* input = FirstChannel(inAudioIns, inAudioInCount);
    float* output = FirstChannel(iAudioOuts, iAudioOutCount);
    if (output == nullptr)
    {
        // Nowhere to put the block; the file still moves on to the next one.
        if (mRenderOk)
        {
            if (const int status = mIn[0].Skip(static_cast<std::size_t>(frames)))
                Fail(status);
        }
        return AAX_SUCCESS;
    }

    if (mRenderOk)
    {
        if (input == output)
        {
            // The host renders in place: read aside so that a failing read cannot leave the
            // input half overwritten.
            mScratch.resize(static_cast<std::size_t>(frames));
            ReadInterfaceSamples(mScratch.data(), 0, frames);
#ifdef CALVENTO_FAULT_IN_PLACE_DROPS_COPY
            // Test-only fault (tests/host/validate): in place, the block read aside is dropped.
            mScratch.clear();
#endif
            if (mRenderOk)
                std::memcpy(output, mScratch.data(), mScratch.size() * sizeof(float));
        }
        else
        {
            ReadInterfaceSamples(output, 0, frames);
        }
        if (mRenderOk)
            return AAX_SUCCESS;
    }
    CopyOrSilence(input, output, frames);
    return AAX_SUCCESS;
}

AAX_Result DemoDelay_HostProcessor::PostRender()
{
    CloseInterfaceIn(0);
    // The exchange file is removed with the claim, unless the companion may still write it.
    mClaim.Release();
    return AAX_SUCCESS;
}

void DemoDelay_HostProcessor::OpenInterfaceOut(int channel)
{
    std::string profile;
    if (!GetProfileFolder(profile))
    {
        Fail(kStatusCreateFile);
        return;
    }
    const std::string folder = CompanionFolderPath(profile);
    // A first render on this machine makes the folder; the companion finds it there. The
    // claim opens the folder itself (a link is refused) and holds it: the lock and exchange
    // files are made and removed relative to that open folder.
    if (!EnsureFolder(folder) || !mClaim.Claim(folder, kExchangeFileStem, kExchangeFileExtension))
    {
        Fail(kStatusCreateFile);
        return;
    }
    mInterfacePath = ExchangeFilePath(profile, mClaim.Index());
    if (const int status = mOut[channel].Open(mClaim.Folder(), mClaim.DataName(),
                                              InterfaceFormat{mChannelCount, mSampleRate}))
        Fail(status);
}

void DemoDelay_HostProcessor::WriteInterfaceSamples(const float* samples, int channel, int frames)
{
    const auto count = static_cast<std::size_t>(frames > 0 ? frames : 0);
    // Without a buffer the block is written as silence, so the file holds every frame that
    // its header counts.
    const int status = samples != nullptr ? mOut[channel].Write(samples, count)
                                          : mOut[channel].WriteSilence(count);
    if (status != 0)
        Fail(status);
}

void DemoDelay_HostProcessor::CloseInterfaceOut(int channel)
{
    if (!mRenderOk)
    {
        // The run failed already: its first code stays in "Comm"; the file is not used.
        mOut[channel].Abandon();
        return;
    }
    if (const int status = mOut[channel].Close(mFramesAnalysed))
        Fail(status);
}

void DemoDelay_HostProcessor::OpenInterfaceIn(int channel)
{
    // Without a claim (a render pass without its analysis pass) there is no file of ours.
    const int status =
        mClaim.Held()
            ? mIn[channel].Open(mClaim.Folder(), mClaim.DataName(),
                                InterfaceFormat{mChannelCount, mSampleRate}, mFramesAnalysed)
            : kStatusReadRiffId;
    if (status != 0)
        Fail(status);
}

void DemoDelay_HostProcessor::ReadInterfaceSamples(float* samples, int channel, int frames)
{
    if (const int status =
            mIn[channel].Read(samples, static_cast<std::size_t>(frames > 0 ? frames : 0)))
        Fail(status);
}

void DemoDelay_HostProcessor::CloseInterfaceIn(int channel)
{
    mIn[channel].Close();
}

void DemoDelay_HostProcessor::SendProcessRequest()
{
    static const NoParameters kNoParameters;
    const AAX_IEffectParameters* parameters =
        EffectParameters() != nullptr ? EffectParameters() : &kNoParameters;
    const ProcessRequest request = ComposeProcessRequest(*parameters, mSampleRate, mInterfacePath);
    mToolCount = request.toolCount;

    // The companion may go on writing the file after this process has stopped waiting (an
    // interrupted or killed host, a wait that failed): the index is marked in flight before
    // the request leaves, and the mark is removed only when the exchange shows that the
    // companion is done with the file. A request that cannot be marked is not sent.
    if (!mClaim.Held() || !mClaim.MarkInFlight())
    {
        Fail(kStatusCreateFile);
        return;
    }
    int status = 0;
    bool companionDone = false;
    const std::chrono::milliseconds answerWait = ProcessAnswerWait(mFramesAnalysed, mSampleRate);
    CompanionLink link(mCompanion);
    status = calvento::SendProcessRequest(link, request.text, answerWait, &companionDone);
    if (companionDone)
        mClaim.MarkSettled();
    if (status != 0)
        Fail(status);
}

void DemoDelay_HostProcessor::ReplaceAll(std::string& text, const std::string& pattern,
                                         const std::string& replacement)
{
    text = calvento::ReplaceAll(text, pattern, replacement);
}
