/*
 * Implements identifier comparison and the reference-counted base object. QueryInterface answers
 * the base interface itself and passes other identifiers to the derived class's
 * InternalQueryInterface. The live-object count is separate from the reference counts: it changes
 * only on construction and destruction.
 */
#include "platform/aax/ACFAPI.h"

#include <cstring>

const acfIID IID_IACFUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const acfIID IID_IACFPluginDefinition = {
    0x00EEF015, 0x7FD0, 0x11D6, {0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};

bool operator==(const acfUID& a, const acfUID& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

namespace
{
std::atomic<int32_t> sLiveObjects{0};
}

CACFUnknown::CACFUnknown()
{
    sLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
    sLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

ACFRESULT CACFUnknown::QueryInterface(const acfIID& iid, void** out)
{
    if (out == nullptr)
        return ACF_E_UNEXPECTED;
    *out = nullptr;
    if (iid == IID_IACFUnknown)
    {
        *out = static_cast<IACFUnknown*>(this);
        AddRef();
        return ACF_OK;
    }
    // An override that answers an interface must add the reference itself; none is added here.
    return InternalQueryInterface(iid, out);
}

ACFRESULT CACFUnknown::InternalQueryInterface(const acfIID&, void**)
{
    return ACF_E_NOINTERFACE;
}

uint32_t CACFUnknown::AddRef()
{
    return mReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::Release()
{
    // fetch_sub answers the count before the subtraction, so 1 gives left = 0 and the object goes.
    // The result is kept in a local because no member may be read after the delete.
    const uint32_t left = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

int32_t CACFUnknown::LiveObjectCount()
{
    return sLiveObjects.load(std::memory_order_relaxed);
}
