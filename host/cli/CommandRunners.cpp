// The runners of the command table: each loads the plug-in where its command needs it, hands
// the command's own options to the room that does the work, and prints what it shows.
#include "host/cli/Commands.h"

#include "host/driver/PluginBundle.h"
#include "host/driver/PluginSession.h"
#include "host/editor/EditorCommand.h"
#include "host/editor/EditorSession.h"
#include "host/output/HostSystem.h"
#include "host/output/OutputPaths.h"
#include "host/render/BatchRender.h"
#include "host/render/OfflineRender.h"
#include "host/validate/Validate.h"

#include <cstdio>
#include <memory>

namespace calvento::host
{
namespace
{

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Loads the plug-in, runs `work` with it and closes it; a plug-in that fails to close fails a
// command that went well. What `work` leaves in its JSON is printed once all went well.
template <typename Work> int WithPlugin(const CommandLine& line, std::string& message, Work&& work)
{
    const std::string path =
        line.pluginPath.empty() ? PluginBundle::defaultPath() : line.pluginPath;
    if (path.empty())
    {
        message = "cannot tell where this program is; name the plug-in with --plugin PATH";
        return kExitError;
    }
    std::unique_ptr<PluginSession> session = PluginSession::open(path, message);
    if (session == nullptr)
        return kExitError;
    std::string json;
    int status = work(*session, json);
    std::string closing;
    if (!session->close(closing) && status == kExitOk)
    {
        message = closing;
        status = kExitError;
    }
    if (status == kExitOk && !json.empty())
        Print(json);
    return status;
}

void AddIfGiven(std::vector<NamedFile>& files, const char* what, const std::string& path)
{
    if (!path.empty())
        files.push_back(NamedFile{what, path, true});
}

// The files a render names. Rendered in place, the input is the output too. A render over
// several files checks its inputs and outputs itself, once it knows the outputs' names.
std::vector<NamedFile> RenderFiles(const RenderOptions& options)
{
    std::vector<NamedFile> files;
    if (!options.input.empty())
        files.push_back(NamedFile{"IN", options.input, options.inPlace});
    if (!options.inPlace)
        AddIfGiven(files, "OUT", options.output);
    AddIfGiven(files, "--report", options.reportFile);
    AddIfGiven(files, "--save-state", options.saveStateFile);
    AddIfGiven(files, "--png", options.pngFile);
    return files;
}

std::vector<NamedFile> EditorFiles(const EditorOptions& options)
{
    std::vector<NamedFile> files;
    AddIfGiven(files, "--save-state", options.saveStateFile);
    AddIfGiven(files, "--png", options.pngFile);
    AddIfGiven(files, "--layout", options.layoutFile);
    return files;
}

} // namespace

int RunHelpCommand(const CommandLine& line, std::string&)
{
    const CommandRow* topic = FindCommand(line.helpTopic);
    std::fputs(topic != nullptr ? CommandHelpText(*topic).c_str() : UsageText().c_str(), stdout);
    return kExitOk;
}

int RunDescribeCommand(const CommandLine& line, std::string& message)
{
    return WithPlugin(line, message,
                      [](PluginSession& session, std::string& json)
                      {
                          json = DescribeJson(session);
                          return static_cast<int>(kExitOk);
                      });
}

int RunParamsCommand(const CommandLine& line, std::string& message)
{
    return WithPlugin(line, message,
                      [&message](PluginSession& session, std::string& json)
                      { return ParamsJson(session, json, message); });
}

int RunRenderCommand(const CommandLine& line, std::string& message)
{
    const RenderOptions& options = line.render;
    const int checked = CheckCommandFiles(RenderFiles(options), message, options.noClobber);
    if (checked != kExitOk)
        return checked;
    return WithPlugin(
        line, message,
        [&](PluginSession& session, std::string&)
        {
            if (options.outDir.empty() && options.inputs.empty())
            {
                RenderReport report;
                return RunRender(options, session, StderrIsTerminal(), report, message);
            }
            std::string summary;
            const int status =
                RunBatchRender(options, session, StderrIsTerminal(), summary, message);
            // With --report - the report takes standard output; the lines go
            // beside errors.
            if (options.reportFile == "-")
                std::fputs(summary.c_str(), stderr);
            else
                Print(summary);
            return status;
        });
}

int RunEditorCommand(const CommandLine& line, std::string& message)
{
    const int checked = CheckCommandFiles(EditorFiles(line.editor), message, line.editor.noClobber);
    if (checked != kExitOk)
        return checked;
    return WithPlugin(line, message,
                      [&](PluginSession& session, std::string& json)
                      { return RunEditor(line.editor, session, json, message); });
}

int RunToolsCommand(const CommandLine& line, std::string& message)
{
    return WithPlugin(line, message,
                      [&](PluginSession& session, std::string& json)
                      {
                          const int status = RunTools(line.tools, session, json, message);
                          // --json: what the editor says, also when no companion answers.
                          if (status == kExitError && !json.empty())
                          {
                              Print(json);
                              json.clear();
                          }
                          return status;
                      });
}

// state show --names takes the tools' and presets' names from an editor that asks the
// companion (at the highest rate, so that its band is the companion's own); plain numbers when
// none answers.
int RunStateShowCommand(const CommandLine& line, std::string& message)
{
    const StateShowOptions& options = line.stateShow;
    if (!options.names)
    {
        std::string json;
        const int status = StateShowJson(options.chunkFile, json, message);
        if (status == kExitOk)
            Print(json);
        return status;
    }
    return WithPlugin(line, message,
                      [&](PluginSession& session, std::string& json)
                      {
                          int status = kExitOk;
                          std::unique_ptr<EditorSession> editor = EditorSession::open(
                              session, EditorSession::Instances{192000.0f, false, 1}, "", status,
                              message);
                          if (editor == nullptr)
                              return status;
                          const LayoutDescription layout = editor->editor().layout();
                          return StateShowJson(options.chunkFile, json, message, &layout);
                      });
}

int RunValidateCommand(const CommandLine& line, std::string& message)
{
    return RunValidate(line.pluginPath, line.validate, message);
}

} // namespace calvento::host
