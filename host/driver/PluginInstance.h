#pragma once

// One instance of the plug-in's effect, made through the factories the description
// registered, as a workstation makes one per inserted plug-in (or per channel of a
// multi-mono insert): the parameter model, the offline render processor, and an editor
// object that is made, initialized and released again without a window.

#include "host/driver/HostController.h"
#include "host/driver/PluginSession.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <memory>
#include <string>
#include <vector>

class AAX_CEffectParameters;
class AAX_CHostProcessor;

namespace calvento::host
{

class ChunkRecord;
class OutputFile;

struct ParameterInfo
{
    int32_t index = 0;
    std::string id;
    std::string name;
    double defaultValue = 0.0;
    int32_t steps = 0;
    int32_t type = 0;
    double value = 0.0;
    std::string display;
};

class PluginInstance
{
public:
    // Makes and initializes the objects at `sampleRate`. With `withProcessor` false only the
    // parameter model and the editor are made (enough to read parameters and state).
    static std::unique_ptr<PluginInstance> create(const PluginSession& session, float sampleRate,
                                                  bool withProcessor, std::string& error);
    // Releases every object of the instance.
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AAX_IEffectParameters& parameters();
    // The host side of the instance: sample rate, automation, the update listener.
    HostController& host() { return mHost; }
    // Null unless made withProcessor.
    AAX_CHostProcessor* processor() { return mProcessor; }

    // Every parameter in index order. False with a message when the model refuses a query.
    bool listParameters(std::vector<ParameterInfo>& list, std::string& error) const;

    // Writes a normalized value through the host's parameter interface, as a control
    // surface does; the host's automation applies it at once. AAX_ERROR_INVALID_PARAMETER_ID for an
    // unknown id.
    AAX_Result setParameter(const std::string& id, double value);

    // Writes the instance's chunk record (the host's identifiers from the session's effect
    // description) to `path`. False with a message on failure.
    bool saveState(const PluginSession& session, const std::string& path, std::string& error);
    // The same record written into `file`'s temporary, to be committed with other outputs.
    bool saveState(const PluginSession& session, OutputFile& file, std::string& error);

private:
    PluginInstance() = default;
    // The instance's saved-state record, its header identifiers filled from the description.
    bool stateRecord(const PluginSession& session, ChunkRecord& record, std::string& error);

    HostController mHost;
    AAX_CEffectParameters* mParameters = nullptr;
    AAX_CHostProcessor* mProcessor = nullptr;
};

} // namespace calvento::host
