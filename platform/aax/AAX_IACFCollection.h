#pragma once

// The host's side of a plug-in's description: the objects a host makes so that a plug-in
// can describe itself. A plug-in reaches them only through the wrappers of
// AAX_ICollection.h; a host implements them.

#include "platform/aax/AAX_Properties.h"
#include "platform/aax/ACFAPI.h"

extern const acfIID IID_IAAXCollectionV1;
extern const acfIID IID_IAAXEffectDescriptorV1;
extern const acfIID IID_IAAXPropertyMapV1;

class AAX_IACFPropertyMap : public IACFUnknown
{
public:
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;

protected:
    ~AAX_IACFPropertyMap() = default;
};

class AAX_IACFEffectDescriptor : public IACFUnknown
{
public:
    // A new, empty property map; the caller owns the reference it gets.
    virtual AAX_Result NewPropertyMap(IACFUnknown** map) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t categoryBits) = 0;
    virtual AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) = 0;
    // The descriptor keeps its own reference to the map.
    virtual AAX_Result SetProperties(IACFUnknown* map) = 0;

protected:
    ~AAX_IACFEffectDescriptor() = default;
};

class AAX_IACFCollection : public IACFUnknown
{
public:
    // A new, empty descriptor; the caller owns the reference it gets (null when none).
    virtual AAX_Result NewDescriptor(IACFUnknown** descriptor) = 0;
    // The collection keeps its own reference to the descriptor.
    virtual AAX_Result AddEffect(const char* effectID, IACFUnknown* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
    ~AAX_IACFCollection() = default;
};
