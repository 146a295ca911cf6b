/*
 * Plays the host towards one plug-in instance: records what the plug-in posts and hands each value
 * to the attached parameter model, either inside the post or later at flush. One mutex guards all
 * the fields and is held only while they are read or changed. Both routes end in apply, which
 * calls the model and then the listener with the mutex free, so either may call back into this
 * object.
 */
#include "host/driver/HostController.h"

#include <utility>

namespace calvento::host
{

HostController::HostController(float sampleRate) : mSampleRate(sampleRate) {}

void HostController::attach(AAX_IEffectParameters* parameters)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mParameters = parameters;
}

void HostController::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMode = mode;
}

void HostController::setSampleRate(float sampleRate)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSampleRate = sampleRate;
}

void HostController::setSampleRateResult(AAX_Result result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSampleRateResult = result;
}

void HostController::setUpdateListener(std::function<void(const char*)> listener)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mListener = std::move(listener);
}

AAX_Result HostController::GetSampleRate(float* sampleRate) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A forced result is answered before the pointer is looked at, so even a null pointer gets
    // that result and nothing is written.
    if (mSampleRateResult != AAX_SUCCESS)
        return mSampleRateResult;
    if (!sampleRate)
        return AAX_ERROR_NULL_OBJECT;
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
}

AAX_Result HostController::PostSetValueRequest(AAX_CParamID id, double normalizedValue)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    // Read under the same lock that records the post, so a setMode on another thread cannot make
    // one value both queued and applied.
    Mode mode;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPosted.push_back({id, normalizedValue});
        mode = mMode;
        if (mode == Mode::Deferred)
            mQueue.push_back({id, normalizedValue});
    }
    // apply takes the mutex again and std::mutex is not recursive, so the scope above must have
    // ended. A deferred post answers success before the model has seen the value.
    return mode == Mode::Immediate ? apply(id, normalizedValue) : AAX_SUCCESS;
}

AAX_Result HostController::PostTouchRequest(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mMutex);
    // An id not seen before starts at 0 in both maps. Touch, touch, release leaves a depth of 1
    // and a count of 2.
    ++mTouchDepth[id];
    ++mTouchCount[id];
    return AAX_SUCCESS;
}

AAX_Result HostController::PostReleaseRequest(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mMutex);
    // A release without a touch takes the depth to -1.
    --mTouchDepth[id];
    return AAX_SUCCESS;
}

size_t HostController::flush()
{
    std::vector<Request> queue;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Taking the whole queue at once lets apply run unlocked. Values queued meanwhile land in
        // the emptied mQueue and wait for the next flush.
        queue.swap(mQueue);
    }
    for (const Request& request : queue)
        apply(request.id, request.value);
    return queue.size();
}

size_t HostController::pendingCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.size();
}

std::vector<HostController::Request> HostController::postedValues() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPosted;
}

int HostController::touchDepth(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTouchDepth.find(id);
    return found == mTouchDepth.end() ? 0 : found->second;
}

int HostController::touchCount(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTouchCount.find(id);
    return found == mTouchCount.end() ? 0 : found->second;
}

AAX_Result HostController::apply(const std::string& id, double value)
{
    AAX_IEffectParameters* parameters;
    std::function<void(const char*)> listener;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        parameters = mParameters;
        listener = mListener;
    }
    if (!parameters)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = parameters->UpdateParameterNormalizedValue(id.c_str(), value);
    // The listener hears only of values the model accepted. Calling an unset std::function would
    // throw, hence the second test.
    if (result == AAX_SUCCESS && listener)
        listener(id.c_str());
    return result;
}

} // namespace calvento::host
