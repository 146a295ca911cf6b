/*
 * Plays the host's part while a plug-in registers its effects: it hands out descriptors, gathers
 * what is put into them and collects the results in mPackage. Data moves by copy, from property
 * map to descriptor in SetProperties and from descriptor to package in AddEffect, so each object
 * must be filled before it is passed on. The objects are reference counted and delete themselves
 * when the last reference goes.
 */
#include "host/driver/HostCollection.h"

namespace calvento::host
{

namespace
{

// Reference counting shared by the small host objects below.
template <typename Interface> class RefCounted : public Interface
{
public:
    // The out pointer is cleared before the test, so a refused query leaves null. A granted one
    // adds a reference that the caller must release.
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        if (out == nullptr)
            return ACF_E_UNEXPECTED;
        *out = nullptr;
        if (iid == IID_IACFUnknown || iid == InterfaceID())
        {
            *out = static_cast<Interface*>(this);
            AddRef();
            return ACF_OK;
        }
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override
    {
        // The count is kept in a local because the member no longer exists once the object has
        // deleted itself.
        const uint32_t left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    virtual const acfIID& InterfaceID() const = 0;

private:
    // Starts at one, the reference of whoever receives the new object; that is why the New...
    // methods do not call AddRef.
    std::atomic<uint32_t> mReferences{1};
};

class HostPropertyMap : public RefCounted<AAX_IACFPropertyMap>
{
public:
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override
    {
        // Adding the same property twice keeps both entries, in the order of the calls.
        properties.emplace_back(static_cast<int32_t>(property), value);
        return AAX_SUCCESS;
    }
    std::vector<std::pair<int32_t, int32_t>> properties;

protected:
    const acfIID& InterfaceID() const override { return IID_IAAXPropertyMapV1; }
};

class HostDescriptor : public RefCounted<AAX_IACFEffectDescriptor>
{
public:
    AAX_Result NewPropertyMap(IACFUnknown** map) override
    {
        if (map == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *map = new HostPropertyMap();
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char* name) override
    {
        if (name == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        effect.names.emplace_back(name);
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t categoryBits) override
    {
        effect.categories.push_back(categoryBits);
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) override
    {
        effect.procedures.emplace_back(id, procedure);
        return AAX_SUCCESS;
    }
    // A second call replaces the earlier properties instead of adding to them. The map stays the
    // caller's: only the reference gained from the query is released here.
    AAX_Result SetProperties(IACFUnknown* map) override
    {
        void* typed = nullptr;
        if (map == nullptr || map->QueryInterface(IID_IAAXPropertyMapV1, &typed) != ACF_OK)
            return AAX_ERROR_NULL_OBJECT;
        // The void pointer must first go back to the interface type QueryInterface stored in it.
        // The second cast requires that the map came from NewPropertyMap here.
        auto* properties = static_cast<HostPropertyMap*>(static_cast<AAX_IACFPropertyMap*>(typed));
        effect.properties = properties->properties;
        properties->Release();
        return AAX_SUCCESS;
    }
    EffectDescription effect;

protected:
    const acfIID& InterfaceID() const override { return IID_IAAXEffectDescriptorV1; }
};

} // namespace

HostCollection* HostCollection::make(bool giveDescriptors)
{
    return new HostCollection(giveDescriptors);
}

HostCollection::~HostCollection()
{
    // Gives back the references AddEffect kept, one for each successful call.
    for (IACFUnknown* descriptor : mDescriptors)
        descriptor->Release();
}

ACFRESULT HostCollection::QueryInterface(const acfIID& iid, void** out)
{
    if (out == nullptr)
        return ACF_E_UNEXPECTED;
    *out = nullptr;
    // Both bases lead to IACFUnknown, so that query is answered through the collection interface,
    // giving the same pointer each time.
    if (iid == IID_IACFUnknown || iid == IID_IAAXCollectionV1)
        *out = static_cast<AAX_IACFCollection*>(this);
    else if (iid == IID_IACFPluginDefinition)
        *out = static_cast<IACFPluginDefinition*>(this);
    else
        return ACF_E_NOINTERFACE;
    AddRef();
    return ACF_OK;
}

uint32_t HostCollection::AddRef()
{
    return ++mReferences;
}

uint32_t HostCollection::Release()
{
    const uint32_t left = --mReferences;
    if (left == 0)
        delete this;
    return left;
}

AAX_Result HostCollection::NewDescriptor(IACFUnknown** descriptor)
{
    // A collection made without descriptors still writes to the out pointer, setting it to null
    // along with the error.
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *descriptor = mGiveDescriptors ? new HostDescriptor() : nullptr;
    return mGiveDescriptors ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result HostCollection::AddEffect(const char* effectID, IACFUnknown* descriptor)
{
    void* typed = nullptr;
    if (effectID == nullptr || descriptor == nullptr ||
        descriptor->QueryInterface(IID_IAAXEffectDescriptorV1, &typed) != ACF_OK)
        return AAX_ERROR_NULL_OBJECT;
    auto* host = static_cast<HostDescriptor*>(static_cast<AAX_IACFEffectDescriptor*>(typed));
    // The ID is set on the copy, so adding one descriptor under two IDs gives two separate
    // effects. Later changes to the descriptor do not reach the package.
    EffectDescription effect = host->effect;
    effect.effectID = effectID;
    mPackage.effects.push_back(std::move(effect));
    mDescriptors.push_back(
        static_cast<AAX_IACFEffectDescriptor*>(host)); // keeps the query's reference
    return AAX_SUCCESS;
}

AAX_Result HostCollection::SetManufacturerName(const char* name)
{
    // A null name is stored as empty, since a std::string cannot be assigned from a null pointer.
    // A later call replaces the name.
    mPackage.manufacturer = name ? name : "";
    return AAX_SUCCESS;
}

AAX_Result HostCollection::AddPackageName(const char* name)
{
    // Package names add up over calls, and a null one still takes its place in the list as an
    // empty string.
    mPackage.packageNames.emplace_back(name ? name : "");
    return AAX_SUCCESS;
}

AAX_Result HostCollection::SetPackageVersion(uint32_t version)
{
    mPackage.packageVersion = version;
    return AAX_SUCCESS;
}

} // namespace calvento::host
