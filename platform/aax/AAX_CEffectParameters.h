#pragma once

#include "platform/aax/AAX_CChunkValueList.h"
#include "platform/aax/AAX_CPacketDispatcher.h"
#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/ACFAPI.h"

#include <string>
#include <vector>

class AAX_IAutomationDelegate;
class AAX_IController;

// The saved-state chunk that holds every saved parameter.
constexpr AAX_CTypeID kAAX_ControlsChunkID = AAX_FourCC("elck");
constexpr const char* kAAX_ControlsChunkName = "Complete Controls State";

// The library's parameter model: value storage in a parameter list, the host interface by
// identifier and by index, automation, and the one saved-state chunk "elck". A plug-in
// derives from it and builds its parameters in EffectInit. Reference counted: the host's
// factory hands out the first reference and the host's Release deletes the object.
//
// Threads: the host's UI thread (editor, enumeration, saved state) and its offline thread
// (render processor) call in without a lock; parameter values are atomic.
class AAX_CEffectParameters : public AAX_IEffectParameters, public CACFUnknown
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // [host UI thread] Binds the host's controller and automation (borrowed; either may be null:
    // without automation every value change is applied at once) and, while the list is empty, calls
    // EffectInit. When EffectInit succeeds the master bypass is left out of the saved state.
    // Answers EffectInit's result.
    AAX_Result Initialize(AAX_IController* controller,
                          AAX_IAutomationDelegate* automation) override;

    // [any thread] Values by identifier: AAX_ERROR_INVALID_PARAMETER_ID for an identifier not in
    // the list, AAX_ERROR_NULL_OBJECT for a null out pointer, AAX_ERROR_BAD_ARGUMENT for NaN (the
    // value stays).
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    // Automatable parameters go to the bound automation, which applies them back through
    // UpdateParameterNormalizedValue; the others, and all without automation, at once.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;

    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    AAX_Result GetMasterBypassParameter(AAX_CString* id) const override;
    AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CString* id) const override;
    AAX_Result GetParameterName(AAX_CParamID id, AAX_CString* name) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterDefaultNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result GetParameterValueString(AAX_CParamID id, AAX_CString* text,
                                       int32_t maxLength) const override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, AAX_CString* text,
                                           int32_t maxLength) const override;
    AAX_Result GetParameterValueFromString(AAX_CParamID id, double* value,
                                           const AAX_CString& text) const override;

    // [any thread] No custom data here: Get answers AAX_ERROR_UNKNOWN_DATA_BLOCK and writes
    // nothing; Set accepts any block, stores nothing and answers 0.
    AAX_Result GetCustomData(AAX_CTypeID blockId, uint32_t size, void* data,
                             uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID blockId, uint32_t size, const void* data) override;

    // [host UI thread] Saved state: one chunk, kAAX_ControlsChunkID. The host asks GetChunkSize
    // before GetChunk and hands GetChunk a record of 56 + that many bytes. SetChunk and
    // CompareActiveChunk read a record from outside: they trust its size field and read
    // nothing past 56 + size.
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk,
                                  AAX_CBoolean* isEqual) const override;

    // What Initialize bound; null when nothing was.
    AAX_IController* Controller() const { return mController; }
    AAX_IAutomationDelegate* AutomationDelegate() const { return mAutomation; }
    // Read access for hosts and tests.
    const AAX_CParameterManager& ParameterManager() const { return mParameterManager; }
    const AAX_CPacketDispatcher& PacketDispatcher() const { return mPacketDispatcher; }

protected:
    // [host UI thread] Builds the parameter list. Called once by Initialize.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    // Leaves a parameter out of the saved state.
    void FilterParameterIDOnSave(AAX_CParamID id);

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    bool IsSaved(const AAX_IParameter& parameter) const;
    bool BuildValueList(AAX_CChunkValueList* list) const;

    AAX_IController* mController = nullptr;
    AAX_IAutomationDelegate* mAutomation = nullptr;
    std::vector<std::string> mFilteredParameters;
    uint32_t mChunkSize = 0; // remembered by GetChunkSize for GetChunk
};
