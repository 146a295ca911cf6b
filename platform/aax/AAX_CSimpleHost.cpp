/*
 * Records what is posted and carries values to the attached instance. A posted value goes straight
 * to Apply or into mQueue, from which Flush later feeds Apply; Apply updates the instance and, on
 * success, tells the listener. One mutex guards the state but is not held during those two calls,
 * so they may call back into this host.
 */
#include "platform/aax/AAX_CSimpleHost.h"

#include <utility>

AAX_CSimpleHost::AAX_CSimpleHost(float sampleRate) : mSampleRate(sampleRate) {}

void AAX_CSimpleHost::Attach(AAX_IEffectParameters* parameters)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mParameters = parameters;
}

void AAX_CSimpleHost::SetMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMode = mode;
}

void AAX_CSimpleHost::SetSampleRate(float sampleRate)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSampleRate = sampleRate;
}

void AAX_CSimpleHost::SetSampleRateResult(AAX_Result result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSampleRateResult = result;
}

void AAX_CSimpleHost::SetUpdateListener(std::function<void(const char*)> listener)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mListener = std::move(listener);
}

AAX_Result AAX_CSimpleHost::GetSampleRate(float* sampleRate) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A forced result wins even over a null pointer, and *sampleRate is then untouched.
    if (mSampleRateResult != AAX_SUCCESS)
        return mSampleRateResult;
    if (!sampleRate)
        return AAX_ERROR_NULL_OBJECT;
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
}

AAX_Result AAX_CSimpleHost::PostSetValueRequest(AAX_CParamID id, double normalizedValue)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    Mode mode;
    {
        // Recording, reading the mode and queuing share one lock, so a concurrent SetMode cannot
        // make a value both queued and applied, or neither.
        std::lock_guard<std::mutex> lock(mMutex);
        mPosted.push_back({id, normalizedValue});
        mode = mMode;
        if (mode == Mode::Deferred)
            mQueue.push_back({id, normalizedValue});
    }
    return mode == Mode::Immediate ? Apply(id, normalizedValue) : AAX_SUCCESS;
}

AAX_Result AAX_CSimpleHost::PostTouchRequest(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mMutex);
    ++mTouchDepth[id];
    ++mTouchCount[id];
    return AAX_SUCCESS;
}

AAX_Result AAX_CSimpleHost::PostReleaseRequest(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mMutex);
    // An identifier not seen before starts at 0, so a release without a touch gives -1; two
    // touches and one release give 1.
    --mTouchDepth[id];
    return AAX_SUCCESS;
}

size_t AAX_CSimpleHost::Flush()
{
    std::vector<Request> queue;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Taking the whole queue at once lets Apply run unlocked. Values posted meanwhile in
        // Deferred mode wait for the next Flush.
        queue.swap(mQueue);
    }
    for (const Request& request : queue)
        Apply(request.id, request.value);
    // Counts the requests taken, including those for which Apply returned an error.
    return queue.size();
}

size_t AAX_CSimpleHost::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.size();
}

std::vector<AAX_CSimpleHost::Request> AAX_CSimpleHost::PostedValues() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPosted;
}

int AAX_CSimpleHost::TouchDepth(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTouchDepth.find(id);
    return found == mTouchDepth.end() ? 0 : found->second;
}

int AAX_CSimpleHost::TouchCount(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTouchCount.find(id);
    return found == mTouchCount.end() ? 0 : found->second;
}

AAX_Result AAX_CSimpleHost::Apply(const std::string& id, double value)
{
    AAX_IEffectParameters* parameters;
    std::function<void(const char*)> listener;
    {
        // Copies are taken because std::mutex is not recursive: calling out with it held would
        // deadlock if the instance or listener posted again.
        std::lock_guard<std::mutex> lock(mMutex);
        parameters = mParameters;
        listener = mListener;
    }
    if (!parameters)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = parameters->UpdateParameterNormalizedValue(id.c_str(), value);
    if (result == AAX_SUCCESS && listener)
        listener(id.c_str());
    return result;
}
