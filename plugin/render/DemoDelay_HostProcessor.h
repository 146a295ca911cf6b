#pragma once

// The plug-in's offline processor. It does no signal processing of its own: the analysis
// pass writes channel 0 of the selection into an exchange file, PreRender asks the
// companion application to process that file and opens the result, and the render pass hands
// the processed samples to the host. After any failure on that road it publishes the status
// code through "Comm" and passes the host's input through for the rest of the run.
//
// Every host operation runs on the host's offline-processing thread, one after another.
// PreRender blocks that thread until the companion application has answered. Each processor
// claims its own exchange file for the run, so several may render at the same time, and an
// index whose job was abandoned (interrupted, killed, a failed wait) is not reused while the
// companion may still write its file.

#include "platform/aax/AAX_CHostProcessor.h"
#include "platform/folders/IndexClaim.h"
#include "plugin/exchange/InterfaceWav.h"
#include "plugin/link/CompanionEndpoint.h"

#include <cstdint>
#include <string>
#include <vector>

class DemoDelay_HostProcessor : public AAX_CHostProcessor
{
public:
    // Talks to the companion application at its fixed endpoint.
    DemoDelay_HostProcessor();
    // Talks to the companion application at `endpoint` (tests).
    explicit DemoDelay_HostProcessor(calvento::CompanionEndpoint endpoint);
    // Closes the streams and gives up the exchange file's claim.
    ~DemoDelay_HostProcessor() override;

    // The host's factory: a new processor with one reference, or null when it cannot be made.
    static AAX_CHostProcessor* Create();

    // [host offline thread] Starts a run: publishes kStatusRunStarted (not a failure), reads the
    // sample rate, claims and creates the exchange file. Answers GetSampleRate's result
    // (AAX_ERROR_NULL_OBJECT without a controller).
    AAX_Result PreAnalyze(int32_t inAudioInCount, int32_t iWindowSize) override;
    // [host offline thread] Appends channel 0's block (silence when the host passed no buffer for
    // it) to the exchange file. Answers 0.
    AAX_Result AnalyzeAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                            int32_t* ioWindowSize) override;
    // [host offline thread] Finishes the exchange file. Answers 0.
    AAX_Result PostAnalyze() override;
    // [host offline thread] Blocking. Unless the run has failed: sends the process request and
    // opens the processed file. Answers 0.
    AAX_Result PreRender(int32_t inAudioInCount, int32_t iAudioOutCount,
                         int32_t iWindowSize) override;
    // [host offline thread] Fills output block 0 with the next processed samples, or with the
    // input (silence without an input buffer) once the run has failed; a block whose read
    // fails is filled from the input too. AAX_ERROR_RENDER_CHANNELS when the channel counts differ
    // or the window size is missing; nothing is read or written then.
    AAX_Result RenderAudio(const float* const inAudioIns[], int32_t inAudioInCount,
                           float* const iAudioOuts[], int32_t iAudioOutCount,
                           int32_t* ioWindowSize) override;
    // [host offline thread] Closes the processed file and ends the run's claim; the exchange
    // file goes with it unless the companion may still write it (the request's wait ended
    // without the companion's close: the index then stays out of use, see IndexClaim).
    // Answers 0.
    AAX_Result PostRender() override;

    // The exchange file and the request. Failures are published (and fail the run), never
    // returned.
    virtual void OpenInterfaceOut(int channel);
    virtual void WriteInterfaceSamples(const float* samples, int channel, int frames);
    virtual void CloseInterfaceOut(int channel);
    virtual void OpenInterfaceIn(int channel);
    virtual void ReadInterfaceSamples(float* samples, int channel, int frames);
    virtual void CloseInterfaceIn(int channel);
    virtual void SendProcessRequest();
    // In place: every `pattern` in `text` replaced by `replacement`, left to right.
    virtual void ReplaceAll(std::string& text, const std::string& pattern,
                            const std::string& replacement);

    // The exchange file of the current (or last) run; empty before the first.
    const std::string& InterfacePath() const { return mInterfacePath; }
    // Tool count of the last process request.
    int ToolCount() const { return mToolCount; }
    // True while the current run has not failed; false before the first run.
    bool RenderOk() const { return mRenderOk; }

private:
    // Publishes `code` through "Comm" and fails the run.
    void Fail(int code);

    static constexpr int kChannels = 1;

    calvento::CompanionEndpoint mCompanion;

    std::string mInterfacePath;
    int mToolCount = 0;
    int mChannelCount = kChannels;
    float mSampleRate = 0.0f;
    bool mRenderOk = false;
    int64_t mFramesAnalysed = 0;
    calvento::InterfaceWavWriter mOut[kChannels];
    calvento::InterfaceWavReader mIn[kChannels];
    calvento::IndexClaim mClaim;
    std::vector<float> mScratch; // a block read aside when the host renders in place
};
