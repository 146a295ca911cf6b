#pragma once

// The host's side of a plug-in's description: the collection a host hands to
// ACFRegisterPlugin, and what the plug-in wrote into it.

#include "platform/aax/AAX_IACFCollection.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace calvento::host
{

struct EffectDescription
{
    std::string effectID;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::vector<std::pair<int32_t, int32_t>> properties; // number, value, in the order added
    std::vector<std::pair<uint32_t, void*>> procedures;  // procedure id, factory, in order
};

struct PackageDescription
{
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;
    std::vector<EffectDescription> effects; // one per AddEffect
};

// Reference counted like every component; a host makes it with `Make` and releases it
// when done. Not thread-safe beyond its reference count: one registration at a time.
class HostCollection : public AAX_IACFCollection, public IACFPluginDefinition
{
public:
    // `giveDescriptors` false makes a collection that answers NewDescriptor with none.
    static HostCollection* make(bool giveDescriptors = true);

    ACFRESULT QueryInterface(const acfIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    AAX_Result NewDescriptor(IACFUnknown** descriptor) override;
    AAX_Result AddEffect(const char* effectID, IACFUnknown* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    // The base interface to pass to ACFRegisterPlugin (borrowed).
    IACFUnknown* unknown() { return static_cast<AAX_IACFCollection*>(this); }
    const PackageDescription& description() const { return mPackage; }

private:
    explicit HostCollection(bool giveDescriptors) : mGiveDescriptors(giveDescriptors) {}
    virtual ~HostCollection();

    std::atomic<uint32_t> mReferences{1};
    bool mGiveDescriptors;
    PackageDescription mPackage;
    std::vector<IACFUnknown*> mDescriptors; // references held for the added effects
};

} // namespace calvento::host
