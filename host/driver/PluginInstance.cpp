/*
 * Builds one live plug-in instance from the factories a session registered, then reads, sets and
 * saves its parameters. create makes the parameter model first, binds it to the instance's own
 * HostController, and hands the same model to the optional processor and to a short-lived editor.
 * The instance holds one reference to the model and one to the processor, and its destructor gives
 * them back, also when create leaves early. Both ways of saving go through stateRecord, which
 * fills a chunk record from the model before anything is written.
 */
#include "host/driver/PluginInstance.h"

#include "host/output/OutputFile.h"

#include "host/driver/ChunkRecord.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_CHostProcessor.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_Properties.h"

namespace calvento::host
{
namespace
{

// The factories' types: each takes nothing and answers a new object with one reference
// for the caller, or null.
using ParametersFactory = AAX_CEffectParameters* (*)();
using ProcessorFactory = AAX_CHostProcessor* (*)();
using GuiFactory = AAX_IEffectGUI* (*)();

// The session keeps factories as untyped pointers, so nothing checks that Factory is the type that
// belongs to `id`; the caller must pair them. A factory that was not registered is tested for as
// null by each caller.
template <typename Factory> Factory FactoryFor(const PluginSession& session, AAX_CProcPtrID id)
{
    return reinterpret_cast<Factory>(session.procedure(id));
}

// The editor object as a host makes it when the user opens the plug-in window: made,
// bound, and here released again at once, since this host opens no window.
bool ExerciseEditor(const PluginSession& session, AAX_IController* controller,
                    AAX_IEffectParameters* parameters, std::string& error)
{
    const GuiFactory createGui = FactoryFor<GuiFactory>(session, kAAX_ProcPtrID_Create_EffectGUI);
    // An editor is optional: without a factory the exercise counts as passed, whereas a factory
    // that answers null is an error.
    if (createGui == nullptr)
    {
        return true;
    }
    AAX_IEffectGUI* gui = createGui();
    if (gui == nullptr)
    {
        error = "the plug-in made no editor object";
        return false;
    }
    const AAX_Result result = gui->Initialize(controller, parameters);
    // Both calls run whatever Initialize answered, so a refused editor is released too; the result
    // is looked at only afterwards.
    gui->Uninitialize();
    gui->Release();
    if (result != AAX_SUCCESS)
    {
        error = "the editor object's Initialize failed with " + std::to_string(result);
        return false;
    }
    return true;
}

std::string Text(const AAX_CString& text)
{
    return text.StdString();
}

} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginSession& session,
                                                       float sampleRate, bool withProcessor,
                                                       std::string& error)
{
    // From here on every early return destroys this instance, and its destructor releases whatever
    // was made so far.
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    // Set before the model exists, so that a GetSampleRate call from inside Initialize already
    // gets this rate.
    instance->mHost.setSampleRate(sampleRate);

    const ParametersFactory createParameters =
        FactoryFor<ParametersFactory>(session, kAAX_ProcPtrID_Create_EffectParameters);
    if (createParameters == nullptr)
    {
        error = "the plug-in registered no parameters factory";
        return nullptr;
    }
    instance->mParameters = createParameters();
    if (instance->mParameters == nullptr)
    {
        error = "the plug-in made no parameter model";
        return nullptr;
    }
    // Must come before Initialize: the host starts in Immediate mode, and a value posted while no
    // model is attached is answered with AAX_ERROR_NULL_OBJECT instead of being applied.
    instance->mHost.attach(instance->mParameters);
    AAX_Result result = instance->mParameters->Initialize(&instance->mHost, &instance->mHost);
    if (result != AAX_SUCCESS)
    {
        error = "the parameter model's Initialize failed with " + std::to_string(result);
        return nullptr;
    }

    if (withProcessor)
    {
        const ProcessorFactory createProcessor =
            FactoryFor<ProcessorFactory>(session, kAAX_ProcPtrID_Create_HostProcessor);
        if (createProcessor == nullptr)
        {
            error = "the plug-in registered no host processor factory";
            return nullptr;
        }
        instance->mProcessor = createProcessor();
        if (instance->mProcessor == nullptr)
        {
            error = "the plug-in made no host processor";
            return nullptr;
        }
        // The processor is given the model made above, which is why the model comes first here and
        // goes last in the destructor.
        result = instance->mProcessor->Initialize(&instance->mHost, nullptr, instance->mParameters);
        if (result != AAX_SUCCESS)
        {
            error = "the host processor's Initialize failed with " + std::to_string(result);
            return nullptr;
        }
    }

    // Runs for every instance, with or without a processor, so a plug-in whose editor fails to
    // initialize yields no instance at all.
    if (!ExerciseEditor(session, &instance->mHost, instance->mParameters, error))
    {
        return nullptr;
    }
    return instance;
}

PluginInstance::~PluginInstance()
{
    // The processor goes before the model it was given. It is uninitialized even if its Initialize
    // failed, since create stores the pointer before that call.
    if (mProcessor != nullptr)
    {
        mProcessor->Uninitialize();
        mProcessor->Release();
    }
    if (mParameters != nullptr)
    {
        // Detached first, so a value posted while the model is being released finds no model and
        // is refused rather than passed to an object on its way out.
        mHost.attach(nullptr);
        mParameters->Release();
    }
}

AAX_IEffectParameters& PluginInstance::parameters()
{
    return *mParameters;
}

AAX_Result PluginInstance::setParameter(const std::string& id, double value)
{
    // The index itself is not used; the lookup is there so that an unknown id comes back with the
    // error of GetParameterIndex and nothing is set.
    int32_t index = -1;
    const AAX_Result known = mParameters->GetParameterIndex(id.c_str(), &index);
    if (known != AAX_SUCCESS)
    {
        return known;
    }
    return mParameters->SetParameterNormalizedValue(id.c_str(), value);
}

bool PluginInstance::listParameters(std::vector<ParameterInfo>& list, std::string& error) const
{
    const AAX_IEffectParameters& model = *mParameters;
    int32_t count = 0;
    AAX_Result result = model.GetNumberOfParameters(&count);
    if (result != AAX_SUCCESS)
    {
        error = "GetNumberOfParameters failed with " + std::to_string(result);
        return false;
    }
    // Cleared only once the count is known, so a failure above leaves the caller's list as it was.
    // A failure further down leaves the parameters read up to then.
    list.clear();
    for (int32_t index = 0; index < count; ++index)
    {
        ParameterInfo info;
        info.index = index;
        AAX_CString text;
        result = model.GetParameterIDFromIndex(index, &text);
        if (result != AAX_SUCCESS)
        {
            error = "GetParameterIDFromIndex(" + std::to_string(index) + ") failed with " +
                    std::to_string(result);
            return false;
        }
        info.id = Text(text);
        // Points into info.id, so info must not be moved or its id changed until the queries below
        // are done; the move into the list comes last.
        const char* id = info.id.c_str();
        AAX_CString name;
        AAX_CString display;
        AAX_EParameterType type = AAX_eParameterType_Continuous;
        // The initializers run in order and all of them run, even after one fails; the loop below
        // then reports the first failure in that order.
        const AAX_Result results[] = {
            model.GetParameterName(id, &name),
            model.GetParameterDefaultNormalizedValue(id, &info.defaultValue),
            model.GetParameterNumberOfSteps(id, &info.steps),
            model.GetParameterType(id, &type),
            model.GetParameterNormalizedValue(id, &info.value),
            model.GetParameterValueString(id, &display, 0),
        };
        for (AAX_Result r : results)
        {
            if (r != AAX_SUCCESS)
            {
                error = "a query of parameter " + info.id + " failed with " + std::to_string(r);
                return false;
            }
        }
        info.name = Text(name);
        info.type = static_cast<int32_t>(type);
        info.display = Text(display);
        list.push_back(std::move(info));
    }
    return true;
}

bool PluginInstance::saveState(const PluginSession& session, const std::string& path,
                               std::string& error)
{
    ChunkRecord record;
    // The record is complete before save is called, so a plug-in that cannot give its state causes
    // no write to `path`.
    return stateRecord(session, record, error) && record.save(path, error);
}

bool PluginInstance::saveState(const PluginSession& session, OutputFile& file, std::string& error)
{
    ChunkRecord record;
    return stateRecord(session, record, error) && record.writeTo(file, error);
}

bool PluginInstance::stateRecord(const PluginSession& session, ChunkRecord& record,
                                 std::string& error)
{
    AAX_IEffectParameters& parameters = *mParameters;
    AAX_CTypeID chunkID = 0;
    // Only the chunk at index 0 is saved. Its size is asked for only once its ID is known.
    AAX_Result result = parameters.GetChunkIDFromIndex(0, &chunkID);
    uint32_t size = 0;
    if (result == AAX_SUCCESS)
    {
        result = parameters.GetChunkSize(chunkID, &size);
    }
    if (result != AAX_SUCCESS)
    {
        error = std::string("cannot save the state: the plug-in's GetChunkSize failed with ") +
                std::to_string(result);
        return false;
    }
    // The host fills the identifiers of the header; the plug-in writes size, version, name
    // and data.
    record = ChunkRecord(size);
    // Properties come in the order they were added, so if a number occurs twice the later value is
    // written last. An identifier the effect did not register is not set here.
    for (const auto& [number, value] : session.effect().properties)
    {
        // The cast keeps the bits of a negative value: -1 is stored as 4294967295.
        if (number == AAX_eProperty_ManufacturerID)
            record.setField(kChunkManufacturerOffset, static_cast<uint32_t>(value));
        else if (number == AAX_eProperty_ProductID)
            record.setField(kChunkProductOffset, static_cast<uint32_t>(value));
        else if (number == AAX_eProperty_PlugInID_AudioSuite)
            record.setField(kChunkPlugInOffset, static_cast<uint32_t>(value));
    }
    record.setField(kAAX_ChunkIDOffset, chunkID);
    // The plug-in writes straight into the record, whose room was fixed by the size it announced,
    // so the state must not change size between the two calls.
    result = parameters.GetChunk(chunkID, record.record());
    if (result != AAX_SUCCESS)
    {
        error = std::string("cannot save the state: the plug-in's GetChunk failed with ") +
                std::to_string(result);
        return false;
    }
    // The size in the written header must match the one announced: after an announced 120 bytes, a
    // chunk of 96 is refused, so no record with an unfilled tail is saved.
    if (record.dataSize() != static_cast<int32_t>(size))
    {
        error = "cannot save the state: the plug-in wrote a chunk of " +
                std::to_string(record.dataSize()) + " bytes into a record of " +
                std::to_string(size);
        return false;
    }
    return true;
}

} // namespace calvento::host
