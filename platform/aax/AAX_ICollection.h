#pragma once

// The plug-in's side of its description: wrappers over the host's collection, descriptor
// and property-map objects. A wrapper owns the wrappers it hands out; they live until the
// wrapper that made them is destroyed.

#include "platform/aax/AAX_IACFCollection.h"

#include <memory>
#include <vector>

class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual IACFUnknown* GetIUnknown() const = 0;
};

class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // Null when the host gives no map.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t categoryBits) = 0;
    virtual AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
    virtual IACFUnknown* GetIUnknown() const = 0;
};

class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    // Null when the host gives no descriptor.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
    // The host's own interface behind the wrapper (borrowed), for further queries.
    virtual IACFUnknown* GetIUnknown() const = 0;
};

// AAX_ICollection over the host's base interface. A host without a collection interface
// gives a wrapper whose NewDescriptor answers null.
class AAX_VCollection : public AAX_ICollection
{
public:
    explicit AAX_VCollection(IACFUnknown* host);
    ~AAX_VCollection() override;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;
    IACFUnknown* GetIUnknown() const override;

private:
    IACFUnknown* mHost;              // borrowed
    AAX_IACFCollection* mCollection; // own reference, may be null
    std::vector<std::unique_ptr<AAX_IEffectDescriptor>> mDescriptors;
};
