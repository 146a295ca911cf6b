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

namespace calvento::host
{

// The host's side of one plug-in instance, for the offline host and for tests: it answers
// GetSampleRate and plays the host's automation. In Immediate mode a posted value is applied
// inside the post; in Deferred mode it waits in a queue until flush, as a host applies values
// on its own loop. Every posted value, touch and release is recorded.
//
// Use: host.attach(parameters); parameters->Initialize(&host, &host).
// Thread-safe; the update listener runs on the thread that applies the value.
class HostController : public AAX_IController, public AAX_IAutomationDelegate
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

    explicit HostController(float sampleRate = 48000.0f);

    // The instance whose values this host applies (borrowed).
    void attach(AAX_IEffectParameters* parameters);
    void setMode(Mode mode);
    void setSampleRate(float sampleRate);
    // A result that GetSampleRate answers instead of success (0 to answer normally).
    void setSampleRateResult(AAX_Result result);
    // Called after each value the host applied, as a host tells an open editor.
    void setUpdateListener(std::function<void(const char* id)> listener);

    // Applies the queued values in the order they were posted; answers how many.
    size_t flush();
    size_t pendingCount() const;
    std::vector<Request> postedValues() const;
    // Touches minus releases of one parameter so far.
    int touchDepth(const std::string& id) const;
    int touchCount(const std::string& id) const;

    AAX_Result GetSampleRate(float* sampleRate) const override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;

private:
    AAX_Result apply(const std::string& id, double value);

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

} // namespace calvento::host
