#pragma once

#include "platform/aax/AAX.h"

// Property numbers an effect description can carry, and the procedure ids of its factories.

typedef int32_t AAX_CPropertyValue;
typedef uint32_t AAX_CProcPtrID;

enum AAX_EProperty : int32_t
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_CanBypass = 102,
    AAX_eProperty_UsesAnalysisPass = 110,
    AAX_eProperty_RequiresAnalysisPass = 111,
    AAX_eProperty_InputStemFormat = 113,  // 1: one channel per instance
    AAX_eProperty_OutputStemFormat = 114, // 1: one channel per instance
    AAX_eProperty_RandomAccessInput = 151,
};

enum AAX_EProcPtrID : AAX_CProcPtrID
{
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
    kAAX_ProcPtrID_Create_HostProcessor = 3,
};
