#pragma once

#include "platform/aax/AAX_ICollection.h"

// The plug-in's one AudioSuite effect as it describes itself to the host.

namespace calvento
{

constexpr const char* kEffectID = "com.Morvane.aax.calvento";
constexpr const char* kManufacturerName = "Morvane";
constexpr const char* kPackageName = "Calvento";
constexpr uint32_t kPackageVersion = 1;
constexpr uint32_t kEffectCategory = 0x80;

} // namespace calvento

// Fills one effect descriptor: properties, names, category and the three factories.
// Returns the result of handing the property map to the descriptor.
AAX_Result DescribeEffect(AAX_IEffectDescriptor& descriptor);

// Fills the collection with the one effect and the package data. Returns 0 or the first
// error; the package data are set whatever happened before.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
