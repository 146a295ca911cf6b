/*
 * Describes the AudioSuite effect to the host. GetEffectDescriptions takes a new descriptor from
 * the collection, has DescribeEffect fill it, and adds it under the effect ID only if that
 * succeeded.
 */
#include "plugin/describe/EffectDescription.h"

#include "plugin/editor/DemoGain_GUI.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/render/DemoDelay_HostProcessor.h"

AAX_Result DescribeEffect(AAX_IEffectDescriptor& descriptor)
{
    // The map is filled first and handed over by SetProperties at the end, whose result becomes
    // this function's.
    AAX_IPropertyMap* properties = descriptor.NewPropertyMap();
    if (properties == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_FourCC("MoRv"));
    properties->AddProperty(AAX_eProperty_ProductID, AAX_FourCC("Calv"));
    properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite, AAX_FourCC("CVas"));
    properties->AddProperty(AAX_eProperty_InputStemFormat, 1);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, 1);
    properties->AddProperty(AAX_eProperty_RandomAccessInput, 0);
    properties->AddProperty(AAX_eProperty_UsesAnalysisPass, 1);
    properties->AddProperty(AAX_eProperty_RequiresAnalysisPass, 1);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);

    // Hosts can pick a name that fits a narrow display, so shorter ones follow the full one: 8, 5
    // and 3 letters.
    descriptor.AddName("Calvento");
    descriptor.AddName("Calvento");
    descriptor.AddName("Calvento");
    descriptor.AddName("Clvto");
    descriptor.AddName("Clv");

    descriptor.AddCategory(calvento::kEffectCategory);

    // The cast drops the factory's type and the ID alone tells the host what it is calling, so the
    // compiler cannot notice a wrong pairing.
    descriptor.AddProcPtr(reinterpret_cast<void*>(&DemoDelay_Parameters::Create),
                          kAAX_ProcPtrID_Create_EffectParameters);
    descriptor.AddProcPtr(reinterpret_cast<void*>(&DemoDelay_HostProcessor::Create),
                          kAAX_ProcPtrID_Create_HostProcessor);
    descriptor.AddProcPtr(reinterpret_cast<void*>(&DemoGain_GUI::Create),
                          kAAX_ProcPtrID_Create_EffectGUI);

    return descriptor.SetProperties(properties);
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    // This error stands when the collection gives no descriptor.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* descriptor = collection->NewDescriptor())
    {
        result = DescribeEffect(*descriptor);
        if (result == AAX_SUCCESS)
            result = collection->AddEffect(calvento::kEffectID, descriptor);
    }
    collection->SetManufacturerName(calvento::kManufacturerName);
    collection->AddPackageName(calvento::kPackageName);
    collection->SetPackageVersion(calvento::kPackageVersion);
    return result;
}
