/*
 * Answers the calls a host makes to start, query and unload the library. The exports run their
 * work inside Guarded, so a C++ exception does not cross the C interface. ACFStartup stores the
 * host's interface and ACFShutdown releases it; ACFRegisterPlugin describes the effect through a
 * collection that lives for that call.
 */
#include "plugin/describe/EntryPoints.h"

#include "platform/aax/AAX_HostServices.h"
#include "platform/aax/AAX_ICollection.h"
#include "plugin/describe/EffectDescription.h"

namespace
{

// Runs an export's work; an exception escaping it becomes 0x8000FFFF.
template <typename Work> ACFRESULT Guarded(Work work)
{
    try
    {
        return work();
    }
    catch (...)
    {
        return ACF_E_UNEXPECTED;
    }
}

} // namespace

ACFRESULT ACFRegisterPlugin(IACFUnknown* host, IACFPluginDefinition** definition)
{
    return Guarded(
        [&]() -> ACFRESULT
        {
            AAX_VCollection collection(host);
            const AAX_Result result = GetEffectDescriptions(&collection);
            if (result != AAX_SUCCESS)
                return result;
            // Tested after the description, so an error from there is the one reported.
            if (definition == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            *definition = nullptr;
            void* out = nullptr;
            // The definition comes from the host itself. Both the result and the pointer must be
            // good before it is passed on; until then the caller's pointer stays null.
            if (host == nullptr || host->QueryInterface(IID_IACFPluginDefinition, &out) != ACF_OK ||
                out == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            *definition = static_cast<IACFPluginDefinition*>(out);
            return ACF_OK;
        });
}

ACFRESULT ACFRegisterComponent(IACFUnknown*, const acfCLSID&, IACFUnknown** component)
{
    return Guarded(
        [&]() -> ACFRESULT
        {
            // Nothing is registered here, yet the call succeeds; the null keeps the caller from
            // using an old pointer.
            if (component != nullptr)
                *component = nullptr;
            return ACF_OK;
        });
}

ACFRESULT ACFGetClassFactory(IACFUnknown*, const acfCLSID&, const acfIID&, void** factory)
{
    return Guarded(
        [&]() -> ACFRESULT
        {
            if (factory != nullptr)
                *factory = nullptr;
            return kACFNoClassFactory;
        });
}

ACFRESULT ACFCanUnloadNow(IACFUnknown*)
{
    // The count is itself the answer: 0 equals success and permits unloading, while 3 live objects
    // return 3, which does not.
    return Guarded([]() -> ACFRESULT { return CACFUnknown::LiveObjectCount(); });
}

ACFRESULT ACFStartup(IACFUnknown* host)
{
    return Guarded(
        [&]() -> ACFRESULT
        {
            AAX_HostServices::Set(host);
            return ACF_OK;
        });
}

ACFRESULT ACFShutdown(IACFUnknown*)
{
    return Guarded(
        []() -> ACFRESULT
        {
            AAX_HostServices::Release();
            return ACF_OK;
        });
}

ACFRESULT ACFGetSDKVersion(uint64_t* version)
{
    return Guarded(
        [&]() -> ACFRESULT
        {
            // A null pointer is accepted and still gives success.
            if (version != nullptr)
                *version = kACFSDKVersion;
            return ACF_OK;
        });
}
