#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A minimal host for tests and host tools: it answers GetSampleRate and plays the host's
// automation for one plug-in instance. In Immediate mode a posted value is applied inside
// the post; in Deferred mode it waits in a queue until Flush, as a host applies values on
// its own loop. Every posted value, touch and release is recorded.
//
// Use: host.Attach(parameters); parameters->Initialize(&host, &host).
// Thread-safe; the update listener runs on the thread that applies the value.
class AAX_CSimpleHost : public AAX_IController, public AAX_IAutomationDelegate
{
public:
    enum class Mode
    {
        Immediate,
        Deferred,
    };

    struct Request
    {
        std::string id;
        double value;
    };

    explicit AAX_CSimpleHost(float sampleRate = 48000.0f);

    // The instance whose values this host applies (borrowed).
    void Attach(AAX_IEffectParameters* parameters);
    void SetMode(Mode mode);
    void SetSampleRate(float sampleRate);
    // A result that GetSampleRate answers instead of success (0 to answer normally).
    void SetSampleRateResult(AAX_Result result);
    // Called after each value the host applied, as a host tells an open editor.
    void SetUpdateListener(std::function<void(const char* id)> listener);

    // Applies the queued values in the order they were posted; answers how many.
    size_t Flush();
    size_t PendingCount() const;
    std::vector<Request> PostedValues() const;
    // Touches minus releases of one parameter so far.
    int TouchDepth(const std::string& id) const;
    int TouchCount(const std::string& id) const;

    AAX_Result GetSampleRate(float* sampleRate) const override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;

private:
    AAX_Result Apply(const std::string& id, double value);

    mutable std::mutex mMutex;
    AAX_IEffectParameters* mParameters = nullptr;
    Mode mMode = Mode::Immediate;
    float mSampleRate;
    AAX_Result mSampleRateResult = AAX_SUCCESS;
    std::function<void(const char*)> mListener;
    std::vector<Request> mQueue;
    std::vector<Request> mPosted;
    std::map<std::string, int> mTouchDepth;
    std::map<std::string, int> mTouchCount;
};
