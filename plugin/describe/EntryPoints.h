#pragma once

// [host UI thread] The plug-in library's exports, as a host calls them. Each returns 0 on success;
// any exception escaping its work turns into 0x8000FFFF.

#include "platform/aax/AAX.h"
#include "platform/aax/ACFAPI.h"

#if defined(_WIN32)
#define CALVENTO_EXPORT extern "C" __declspec(dllexport)
#else
#define CALVENTO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

CALVENTO_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host, IACFPluginDefinition** definition);
CALVENTO_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, const acfCLSID& classID,
                                               IACFUnknown** component);
CALVENTO_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, const acfCLSID& classID,
                                             const acfIID& interfaceID, void** factory);
CALVENTO_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host);
CALVENTO_EXPORT ACFRESULT ACFStartup(IACFUnknown* host);
CALVENTO_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host);
CALVENTO_EXPORT ACFRESULT ACFGetSDKVersion(uint64_t* version);

// The result ACFGetClassFactory gives: the plug-in registers no class factories.
constexpr ACFRESULT kACFNoClassFactory = AAX_ERROR_UNIMPLEMENTED;
constexpr uint64_t kACFSDKVersion = 0x0000020200A32D42ull;
