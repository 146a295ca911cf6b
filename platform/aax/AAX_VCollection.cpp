/*
 * Wraps the host's component interfaces in C++ objects through which a plug-in is described.
 * AAX_VCollection makes effect descriptors and a descriptor makes property maps; once filled, a
 * map goes back to the host through SetProperties and a descriptor through AddEffect. Each maker
 * owns the wrappers it returns, so callers must not delete them or use them after the maker is
 * gone. Where the host lacks an interface, the wrapper still exists, but its forwarding calls
 * answer AAX_ERROR_NULL_OBJECT and its factory methods answer null.
 */
#include "platform/aax/AAX_ICollection.h"

const acfIID IID_IAAXCollectionV1 = {
    0x41415843, 0x6F6C, 0x0001, {0x43, 0x61, 0x6C, 0x76, 0x00, 0x00, 0x00, 0x01}};
const acfIID IID_IAAXEffectDescriptorV1 = {
    0x41415845, 0x6644, 0x0001, {0x43, 0x61, 0x6C, 0x76, 0x00, 0x00, 0x00, 0x02}};
const acfIID IID_IAAXPropertyMapV1 = {
    0x41415850, 0x724D, 0x0001, {0x43, 0x61, 0x6C, 0x76, 0x00, 0x00, 0x00, 0x03}};

namespace
{

// Answers null for a null object or a refused interface. On success the reference that came with
// the QueryInterface answer belongs to the caller, so each wrapper releases its typed pointer in
// its destructor.
template <typename Interface> Interface* Query(IACFUnknown* object, const acfIID& iid)
{
    void* out = nullptr;
    if (object == nullptr || object->QueryInterface(iid, &out) != ACF_OK)
        return nullptr;
    return static_cast<Interface*>(out);
}

// Takes over the reference that came with `map` and holds a second one through the typed
// interface, so the destructor releases both.
class VPropertyMap : public AAX_IPropertyMap
{
public:
    explicit VPropertyMap(IACFUnknown* map)
        : mMap(map), mTyped(Query<AAX_IACFPropertyMap>(map, IID_IAAXPropertyMapV1))
    {
    }
    ~VPropertyMap() override
    {
        if (mTyped)
            mTyped->Release();
        if (mMap)
            mMap->Release();
    }
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override
    {
#ifdef CALVENTO_FAULT_STEREO_OUTPUT_STEM
        // Test-only fault (tests/host/validate): the output stem disagrees with the input's.
        if (property == AAX_eProperty_OutputStemFormat)
            value = 2;
#endif
        return mTyped ? mTyped->AddProperty(property, value) : AAX_ERROR_NULL_OBJECT;
    }
    IACFUnknown* GetIUnknown() const override
    {
        return mMap;
    }

private:
    IACFUnknown* mMap;
    AAX_IACFPropertyMap* mTyped;
};

class VEffectDescriptor : public AAX_IEffectDescriptor
{
public:
    explicit VEffectDescriptor(IACFUnknown* descriptor)
        : mDescriptor(descriptor),
          mTyped(Query<AAX_IACFEffectDescriptor>(descriptor, IID_IAAXEffectDescriptorV1))
    {
    }
    ~VEffectDescriptor() override
    {
        // The map wrappers go first, while the descriptor that made them is still referenced; left
        // to member destruction, they would go only after both releases below.
        mMaps.clear();
        if (mTyped)
            mTyped->Release();
        if (mDescriptor)
            mDescriptor->Release();
    }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        IACFUnknown* map = nullptr;
        if (mTyped == nullptr || mTyped->NewPropertyMap(&map) != AAX_SUCCESS || map == nullptr)
            return nullptr;
        // The vector holds pointers to the wrappers, so the address returned here stays valid when
        // a later map makes the vector grow.
        mMaps.push_back(std::make_unique<VPropertyMap>(map));
        return mMaps.back().get();
    }
    AAX_Result AddName(const char* name) override
    {
        return mTyped ? mTyped->AddName(name) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result AddCategory(uint32_t categoryBits) override
    {
        return mTyped ? mTyped->AddCategory(categoryBits) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) override
    {
        return mTyped ? mTyped->AddProcPtr(procedure, id) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override
    {
        if (mTyped == nullptr || properties == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        // The host gets back its own map object, not the wrapper around it.
        return mTyped->SetProperties(properties->GetIUnknown());
    }
    IACFUnknown* GetIUnknown() const override { return mDescriptor; }

private:
    IACFUnknown* mDescriptor;
    AAX_IACFEffectDescriptor* mTyped;
    std::vector<std::unique_ptr<VPropertyMap>> mMaps;
};

} // namespace

AAX_VCollection::AAX_VCollection(IACFUnknown* host)
    : mHost(host), mCollection(Query<AAX_IACFCollection>(host, IID_IAAXCollectionV1))
{
}

AAX_VCollection::~AAX_VCollection()
{
    mDescriptors.clear();
    if (mCollection)
        mCollection->Release();
}

AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
    IACFUnknown* descriptor = nullptr;
    if (mCollection == nullptr || mCollection->NewDescriptor(&descriptor) != AAX_SUCCESS ||
        descriptor == nullptr)
        return nullptr;
    mDescriptors.push_back(std::make_unique<VEffectDescriptor>(descriptor));
    return mDescriptors.back().get();
}

AAX_Result AAX_VCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    if (mCollection == nullptr || descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return mCollection->AddEffect(effectID, descriptor->GetIUnknown());
}

AAX_Result AAX_VCollection::SetManufacturerName(const char* name)
{
    return mCollection ? mCollection->SetManufacturerName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::AddPackageName(const char* name)
{
    return mCollection ? mCollection->AddPackageName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetPackageVersion(uint32_t version)
{
    return mCollection ? mCollection->SetPackageVersion(version) : AAX_ERROR_NULL_OBJECT;
}

IACFUnknown* AAX_VCollection::GetIUnknown() const
{
    // Borrowed: unlike the descriptors and maps, this object is not released by the destructor.
    return mHost;
}
