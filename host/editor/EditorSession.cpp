/*
 * Holds the instances and the editor a command works with, and turns the user's choices into
 * parameter values on them. A session comes from open(); choose() then works the editor on the
 * first instance and spreads its values to the others. refuseUnrenderable() compares the first
 * instance's parameters with what the editor shows. The add functions write to temporary files and
 * hand them to an OutputSet, so the final paths wait for the caller's commit.
 */
#include "host/editor/EditorSession.h"

#include "host/output/TemporaryFiles.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <cstdio>

namespace calvento::host
{
namespace
{

// Whether something was written at `path` (an unnamed temporary file exists from the start).
bool FileWritten(const std::string& path)
{
    // One byte read is enough to tell a written file from an empty one. A file that cannot be
    // opened counts as not written.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool written = std::fgetc(file) != EOF;
    std::fclose(file);
    return written;
}

} // namespace

// Sets each listed value under the same id on the target. When the list cannot be read, nothing is
// set and the reason is dropped.
void CopyValues(PluginInstance& from, PluginInstance& to)
{
    std::vector<ParameterInfo> list;
    std::string ignored;
    if (!from.listParameters(list, ignored))
        return;
    for (const ParameterInfo& info : list)
        to.setParameter(info.id, info.value);
}

namespace
{

// The presets the tool's menu offers (the entries but the one the editor adds for a stored
// number it does not offer); -1 when the editor shows no menu for the tool.
int OfferedPresets(const LayoutDescription& shown, int tool)
{
    for (const ToolRow& row : shown.toolRows())
    {
        if (row.tool != tool || row.menu == nullptr)
            continue;
        int offered = 0;
        for (const std::string& entry : row.menu->entries)
        {
            // An entry such as "7 (not offered)" ends in the mark and is left out of the count. An
            // entry shorter than the mark is counted without comparing, which keeps entry.size() -
            // mark.size() from wrapping below zero.
            const std::string mark = " (not offered)";
            if (entry.size() < mark.size() ||
                entry.compare(entry.size() - mark.size(), mark.size(), mark) != 0)
                ++offered;
        }
        return offered;
    }
    return -1;
}

} // namespace

std::unique_ptr<EditorSession> EditorSession::open(PluginSession& session,
                                                   const Instances& instances,
                                                   const std::string& stateFile, int& status,
                                                   std::string& message)
{
    // Plain new, since the constructor is private and make_unique cannot reach it. The pointer
    // owns what has been made so far, so an early return releases it through the destructor.
    std::unique_ptr<EditorSession> opened(new EditorSession(session));
    status = kExitError;
    // A count of 0 or less still makes one instance, because first() needs an element to return.
    for (int i = 0; i < std::max(1, instances.count); ++i)
    {
        auto instance =
            PluginInstance::create(session, instances.sampleRate, instances.offline, message);
        if (instance == nullptr)
            return nullptr;
        if (!stateFile.empty())
        {
            status = RestoreState(*instance, stateFile, message);
            if (status != kExitOk)
                return nullptr;
        }
        opened->mInstances.push_back(std::move(instance));
    }
    // RestoreState may have left kExitOk here, which must not go out with a failed editor. The
    // editor is opened only after the states are restored.
    status = kExitError;
    opened->mEditor = PluginEditor::open(session, opened->first(), message);
    if (opened->mEditor == nullptr)
        return nullptr;
    status = kExitOk;
    return opened;
}

EditorSession::~EditorSession()
{
    // The editor was opened on the first instance, so it has to go while that instance still
    // exists.
    mEditor.reset();
    mInstances.clear();
}

int EditorSession::choose(const EditorChoices& choices, std::string& message)
{
    int status = ApplyEditorChoices(*mEditor, choices.tools, choices.band, message);
    if (status != kExitOk)
        return status;
    // Index 0 is the source of the copy. With a single instance the loop does nothing.
    for (size_t i = 1; i < mInstances.size(); ++i)
        CopyValues(first(), *mInstances[i]);
    for (const auto& instance : mInstances)
    {
        status = ApplySettings(*instance, choices.settings, message);
        if (status != kExitOk)
            return status;
    }
    // Events are played last, so they meet the editor with the tool, band and --set values already
    // in place.
    return PlayEditorEvents(*mEditor, choices.events, message);
}

int EditorSession::refuseUnrenderable(ShownStatus& shownStatus, std::string& message)
{
    AAX_IEffectParameters& parameters = first().parameters();
    // A parameter that cannot be read counts as 0.0, which for a switch means off.
    const auto read = [&parameters](const char* id)
    {
        double value = 0.0;
        return parameters.GetParameterNormalizedValue(id, &value) == AAX_SUCCESS ? value : 0.0;
    };
    const double count = read(kToolCountId);
    // The clamp keeps at least tool 1 listed: a decoded 0 gives 1, and a number above kToolCount
    // gives kToolCount.
    const int listed = std::clamp(DecodeWholeNumber(count), 1, kToolCount);
    const LayoutDescription shown = mEditor->layout();
    std::string unlisted;
    std::string unoffered;
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        // Written as a negated comparison so that a NaN value also counts as off.
        if (!(read(ToolSwitchId(tool)) > 0.5))
            continue;
        // With 3 tools listed, tool 5 switched on is collected here and its preset is not looked
        // at.
        if (tool > listed)
        {
            unlisted += std::string(unlisted.empty() ? "" : " ") + ToolSwitchId(tool);
            continue;
        }
        const int preset = DecodeWholeNumber(read(ToolPresetId(tool)));
        const int offered = OfferedPresets(shown, tool);
        // -1 means the editor shows no menu for the tool, so there is nothing to hold the preset
        // against. With 4 presets offered, 0 to 3 pass and 4 is refused.
        if (offered >= 0 && (preset < 0 || preset >= offered))
        {
            unoffered += std::string(unoffered.empty() ? "" : "; ") + "tool " +
                         std::to_string(tool) + " has preset " + std::to_string(preset) + " (" +
                         ToolPresetId(tool) + "), but the companion offers " +
                         (offered == 1 ? std::string("only preset 0")
                                       : "presets 0 to " + std::to_string(offered - 1));
        }
    }
    if (unlisted.empty() && unoffered.empty())
        return kExitOk;
    // Read only when refusing, since status() also runs the editor's timer. The parameter is
    // called shownStatus here so that status() still names the member function.
    shownStatus = status();
    if (!unlisted.empty())
    {
        // The ids are joined by single spaces, so a space in the list means more than one and
        // picks the plural. When both kinds of problem were found, only the unlisted tools are
        // reported.
        message = unlisted + (unlisted.find(' ') == std::string::npos ? " is" : " are") +
                  " switched on (by the saved state, --set or --tool), but the process request "
                  "lists only tool" +
                  (listed == 1 ? " 1" : "s 1 to " + std::to_string(listed)) + " (\"" +
                  kToolCountId + "\" is " + std::to_string(DecodeWholeNumber(count)) +
                  "); the editor says: \"" + shownStatus.text + "\"; nothing was rendered";
    }
    else
    {
        message = unoffered + "; choose one it offers (see 'calvento-host tools'); nothing was "
                              "rendered";
    }
    return kExitError;
}

ShownStatus EditorSession::status()
{
    mEditor->timer();
    ShownStatus shown;
    const LayoutDescription layout = mEditor->layout();
    // The line points into the local layout, so its text and colour are copied out before that
    // goes away.
    if (const EditorView* line = layout.statusLine())
    {
        shown.shown = true;
        shown.text = line->text;
        shown.colour = line->fontColor;
    }
    return shown;
}

int EditorSession::addSavedState(const std::string& path, OutputSet& outputs, std::string& message)
{
    if (path.empty())
        return kExitOk;
    auto file = std::make_unique<OutputFile>(path);
    if (!first().saveState(mSession, *file, message))
        return kExitError;
    // Added only once the state has been written, so a failed save leaves the set as it was.
    outputs.add(std::move(file));
    return kExitOk;
}

int EditorSession::addPicture(const std::string& path, OutputSet& outputs, std::string& message)
{
    if (path.empty())
        return kExitOk;
    auto file = std::make_unique<OutputFile>(path);
    const std::string temporary = file->temporaryPath();
    bool supported = true;
    bool drawn = false;
    {
        TemporaryFiles::Guard guard;
        drawn = mEditor->writePng(temporary, supported, message);
    }
    // The temporary file's name means nothing to the user: the picture is named instead.
    for (size_t at = message.find(temporary); at != std::string::npos;
         at = message.find(temporary, at))
        message.replace(at, temporary.size(), path);
    if (!drawn)
        return kExitError;
    // Reached only when writePng returned true. A build without pictures therefore ends in kExitOk
    // with a note on standard error, and the command's other outputs can go ahead.
    if (!supported)
    {
        std::fprintf(stderr,
                     "calvento-host: this build makes no pictures of the editor; %s not written\n",
                     path.c_str());
        return kExitOk;
    }
    // An empty temporary file is not added, so the commit does not move an empty picture into
    // place.
    if (FileWritten(temporary))
        outputs.add(std::move(file));
    return kExitOk;
}

} // namespace calvento::host
