// The editor worked as a user works it: tools and presets chosen by name through the rows'
// switches and menus, the band typed into the range fields, scripted events, --set values.
#include "host/editor/EditorChoices.h"

#include "host/driver/ChunkRecord.h"
#include "host/driver/PluginInstance.h"
#include "host/output/Wording.h"
#include "plugin/protocol/CompanionAddress.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace calvento::host
{
namespace
{

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + Quoted(name);
    return list;
}

std::string StatusText(const LayoutDescription& layout)
{
    const EditorView* status = layout.statusLine();
    // A layout without a status line gives empty text, which NoCompanionMessage takes as nothing
    // to quote.
    return status != nullptr ? status->text : "";
}

std::string Lower(std::string text)
{
    // Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined
    // for negative values other than EOF, which a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The index of `word` in `names`: the same text, or else the one name that is the same text
// in other letter case; -1 for none or for several.
int NameIndex(const std::string& word, const std::vector<std::string>& names)
{
    // The exact pass runs over the whole list first, so a name that differs only in case cannot
    // hide an exact one. With "gain" and "GAIN" listed, "GAIN" gives 1, while "Gain" fits both in
    // the second pass and gives -1.
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] == word)
            return static_cast<int>(i);
    }
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (Lower(names[i]) == Lower(word))
        {
            if (found >= 0)
                return -1;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// " (did you mean "X"?)" with the closest of `names`, or nothing.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names)
{
    const std::vector<std::string> close = CloseMatches(word, names);
    return close.empty() ? "" : " (did you mean " + Quoted(close.front()) + "?)";
}

// The tool choices against the rows the editor shows.
int ApplyTool(PluginEditor& editor, const ToolChoice& choice, std::string& message)
{
    // The rows' menu and switch pointers lead into this layout, so it has to stay alive until the
    // function ends. It is taken anew for each choice and so shows what earlier choices changed.
    const LayoutDescription layout = editor.layout();
    const std::vector<ToolRow> rows = layout.toolRows();
    std::vector<std::string> names;
    for (const ToolRow& r : rows)
        names.push_back(r.name);
    const int rowIndex = NameIndex(choice.name, names);
    const ToolRow* row = rowIndex >= 0 ? &rows[static_cast<size_t>(rowIndex)] : nullptr;
    if (row == nullptr)
    {
        // An empty list means that no companion answered, which is an error of the surroundings
        // (kExitError) and not a wrong name on the command line (kExitUsage).
        if (names.empty())
        {
            message = "--tool " + Quoted(choice.name) + ": " + NoCompanionMessage(editor);
            return kExitError;
        }
        message = "--tool " + Quoted(choice.name) + ": the companion offers no tool of that name" +
                  DidYouMean(choice.name, names) + "; it offers " + QuotedList(names);
        return kExitUsage;
    }
    if (choice.hasPreset)
    {
        // A row without a menu gives an empty list. No index can then be found, and the function
        // returns before row->menu is dereferenced below.
        const std::vector<std::string> entries =
            row->menu != nullptr ? row->menu->entries : std::vector<std::string>{};
        const int index = NameIndex(choice.preset, entries);
        if (index < 0)
        {
            message = "--tool " + Quoted(choice.name + "=" + choice.preset) + ": ";
            if (entries.empty())
                message += "the tool offers no presets";
            else
                message += "the tool offers no preset of that name" +
                           DidYouMean(choice.preset, entries) + "; it offers " +
                           QuotedList(entries);
            return kExitUsage;
        }
        const VSTGUI::CPoint at = row->menu->centre();
        if (!editor.chooseMenuEntry(at.x, at.y, index, message))
            return kExitError;
    }
    // A click toggles the switch, so a tool that is already on must not be clicked or it would go
    // off. The preset was chosen first, so a preset that is refused leaves the switch as it was.
    if (row->toolSwitch->value < 0.5f)
    {
        const VSTGUI::CPoint at = row->toolSwitch->centre();
        editor.click(at.x, at.y, VSTGUI::kLButton);
    }
    return kExitOk;
}

// Why the editor did not keep `band`: the upper field keeps at most the band's end, which is
// half the sample rate or the companion's highest frequency, whichever is lower.
std::string BandLimitReason(PluginEditor& editor, const BandChoice& band)
{
    constexpr const char* kWidth = "the band must be at least 20 Hz wide";
    // The fields point into the layout they were taken from: keep it while they are read.
    const LayoutDescription before = editor.layout();
    const std::vector<const EditorView*> fields = before.rangeFields();
    std::string ignored;
    // Without exactly two fields the limit cannot be probed, and the minimum width is the reason
    // given.
    if (fields.size() != 2)
        return kWidth;
    const VSTGUI::CPoint high = fields[1]->centre();
    // Finds the limit by experiment: a value far above the expected range is typed into the upper
    // field, and what the editor keeps is read back. This overwrites the field, which is
    // acceptable here because ApplyBand calls it just before giving up with kExitUsage.
    if (!editor.type(high.x, high.y, "1000000", ignored))
        return kWidth;
    // The text has to come from a new layout, since the one taken before typing still holds the
    // old value.
    const LayoutDescription after = editor.layout();
    const std::vector<const EditorView*> typed = after.rangeFields();
    const long limit = typed.size() == 2 ? std::strtol(typed[1]->text.c_str(), nullptr, 10) : 0;
    // The asked upper bound fits below the limit, so the end of the band is not what was in the
    // way, and the width and range rule is given instead.
    if (limit <= 0 || band.high <= limit)
        return std::string(kWidth) + ", from 0 to " + std::to_string(limit) + " Hz";
    float rate = 0.0f;
    editor.instance().host().GetSampleRate(&rate);
    // At 48000 Hz half is 24000. A limit of 24000 is then put down to the sample rate, and a limit
    // of 20000 to the companion.
    const long half = static_cast<long>(rate * 0.5f);
    const std::string end = "the band ends at " + std::to_string(limit) + " Hz, ";
    if (limit >= half)
        return end + "half the sample rate of " + std::to_string(std::lround(rate)) + " Hz";
    return end + "the companion's highest frequency";
}

int ApplyBand(PluginEditor& editor, const BandChoice& band, std::string& message)
{
    const std::string asked = std::to_string(band.low) + ":" + std::to_string(band.high);
    LayoutDescription layout = editor.layout();
    std::vector<const EditorView*> fields = layout.rangeFields();
    // Tested before the range fields, so that a missing companion is reported as kExitError and
    // not as an editor without a frequency range.
    if (!CompanionAnswered(layout))
    {
        message = "--band " + asked + ": " + NoCompanionMessage(editor);
        return kExitError;
    }
    // The code below takes the first field as the lower bound and the second as the upper, so any
    // other number of fields is refused.
    if (layout.rangeSwitch() == nullptr || fields.size() != 2)
    {
        message = "--band " + asked +
                  ": the editor shows no frequency range (its status line says " +
                  Quoted(StatusText(layout)) + ")";
        return kExitUsage;
    }
    // The points are copied out here because the fields point into `layout`, which is replaced
    // after typing.
    const VSTGUI::CPoint low = fields[0]->centre();
    const VSTGUI::CPoint high = fields[1]->centre();
    // Each bound is kept at least 20 Hz from the other: the lower bound first, the upper, and
    // the lower again once the upper leaves room for it.
    const std::string lowText = std::to_string(band.low);
    const std::string highText = std::to_string(band.high);
    // The chain stops at the first field that cannot be typed into, and `message` then holds that
    // call's reason.
    if (!editor.type(low.x, low.y, lowText, message) ||
        !editor.type(high.x, high.y, highText, message) ||
        !editor.type(low.x, low.y, lowText, message))
        return kExitError;

    // Both the layout and the pointers into it are renewed; the old pointers must not be used once
    // `layout` is assigned.
    layout = editor.layout();
    fields = layout.rangeFields();
    // The editor may adjust a typed value without reporting failure, so success is judged by the
    // text it shows. If 30000 is asked and the field ends up as 24000, the texts differ and the
    // band is refused.
    if (fields.size() != 2 || fields[0]->text != lowText || fields[1]->text != highText)
    {
        // The kept values are read from this snapshot, so the probing in BandLimitReason does not
        // alter what the message reports.
        message = "--band " + asked + ": the editor kept " +
                  (fields.size() == 2 ? fields[0]->text + ":" + fields[1]->text : "nothing") +
                  " (" + BandLimitReason(editor, band) + ")";
        return kExitUsage;
    }
    const EditorView* rangeSwitch = layout.rangeSwitch();
    // The range is switched on last, after both bounds were confirmed, so a refused band does not
    // turn it on. As with the tools, a click on a switch that is already on would turn it off.
    if (rangeSwitch->value < 0.5f)
    {
        const VSTGUI::CPoint at = rangeSwitch->centre();
        editor.click(at.x, at.y, VSTGUI::kLButton);
    }
    return kExitOk;
}

// A menu entry by index, or by its text in the menu under (x, y).
bool MenuIndex(const PluginEditor& editor, const EditorEvent& event, int& index,
               std::string& message)
{
    const std::string& text = event.text;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits. The test of the first character is needed because strtol also
    // accepts leading spaces and signs. "12" becomes index 12, while "-6 dB", "12 dB" and a number
    // too large for long are looked up as entry text. An entry whose own text is a small number
    // can therefore be reached by its index alone.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9' && errno == 0 &&
        end == text.c_str() + text.size() && number < 1000000)
    {
        // The index is not compared with the menu's length here; that is left to chooseMenuEntry.
        index = static_cast<int>(number);
        return true;
    }
    const LayoutDescription layout = editor.layout();
    // Views are searched from the back of the list, so where several cover the point the later one
    // decides. The search ends at that view even if it has no entries, and views beneath it are
    // not tried.
    for (auto it = layout.views.rbegin(); it != layout.views.rend(); ++it)
    {
        if (it->rect.pointInside(VSTGUI::CPoint(event.x, event.y)))
        {
            for (size_t i = 0; i < it->entries.size(); ++i)
            {
                // The text must match exactly, including letter case, unlike the names given to
                // --tool.
                if (it->entries[i] == text)
                {
                    index = static_cast<int>(i);
                    return true;
                }
            }
            message =
                "--event " + Quoted(event.source) + ": no entry " + Quoted(text) +
                (it->entries.empty() ? " there" : "; the menu offers " + QuotedList(it->entries));
            return false;
        }
    }
    message = "--event " + Quoted(event.source) + ": no menu there";
    return false;
}

} // namespace

bool CompanionAnswered(const LayoutDescription& layout)
{
    return !layout.toolRows().empty();
}

// The editor's query has 5 s as a whole; a wait this long means a peer that took the
// connection and stayed silent.
constexpr double kSilentListenerSeconds = 4.5;

std::string NoCompanionMessage(const PluginEditor& editor)
{
    // The waiting time selects the wording. From 4.5 s on, the port is taken to be held by a
    // silent program; from 0.5 s the wait is mentioned; below that it is left out as not
    // noticeable.
    const double waited = editor.openSeconds();
    if (waited >= kSilentListenerSeconds)
    {
        // Something took the connection and said nothing until the query's deadline: the
        // editor's "not installed?" would send the user the wrong way.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", waited);
        return "a program listens on localhost port " + std::to_string(kCompanionPort) +
               " but did not answer the editor's query within 5 s (it waited " + seconds +
               " s): a companion application that is stuck or busy, or another program on the "
               "port (restart the companion, or see README)";
    }
    std::string text = "no companion application answers on localhost port " +
                       std::to_string(kCompanionPort) + " (start it, or see README)";
    if (waited >= 0.5)
    {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", waited);
        text += std::string("; the editor waited ") + seconds + " s for an answer";
    }
    const std::string status = StatusText(editor.layout());
    // The joining words depend on whether the wait was mentioned: after 1.3 s the text runs "; the
    // editor waited 1.3 s for an answer and says ...", after 0.1 s just "; the editor says ...".
    if (!status.empty())
        text += (waited >= 0.5 ? " and says " : "; the editor says ") + Quoted(status);
    return text;
}

int ApplyEditorChoices(PluginEditor& editor, const std::vector<ToolChoice>& tools,
                       const BandChoice& band, std::string& message)
{
    // Stops at the first choice that fails. Choices applied before it stay in the editor, and the
    // band is not tried.
    for (const ToolChoice& choice : tools)
    {
        const int status = ApplyTool(editor, choice, message);
        if (status != kExitOk)
            return status;
    }
    return band.given ? ApplyBand(editor, band, message) : kExitOk;
}

int PlayEditorEvents(PluginEditor& editor, const std::vector<EditorEvent>& events,
                     std::string& message)
{
    using Kind = EditorEvent::Kind;
    for (const EditorEvent& event : events)
    {
        // Collects the editor's own reason, which is put into `message` behind the event as it was
        // written, so that the user can tell which of several events failed.
        std::string error;
        switch (event.kind)
        {
        // The mouse, key and timer events are passed on without a check of their outcome; the type
        // and menu events below are the ones that can end the sequence.
        case Kind::Down:
            editor.mouseDown(event.x, event.y, event.buttons);
            break;
        case Kind::Move:
            editor.mouseMoved(event.x, event.y, event.buttons);
            break;
        case Kind::Up:
            editor.mouseUp(event.x, event.y, event.buttons);
            break;
        case Kind::Click:
            editor.click(event.x, event.y, event.buttons);
            break;
        case Kind::Key:
            editor.keyDown(event.key);
            break;
        case Kind::Timer:
            editor.timer();
            break;
        case Kind::Type:
            if (!editor.type(event.x, event.y, event.text, error))
            {
                message = "--event " + Quoted(event.source) + ": " + error;
                return kExitUsage;
            }
            break;
        case Kind::Menu:
        {
            int index = 0;
            // MenuIndex writes the complete message itself, with the event's source, so nothing is
            // added here. The error from chooseMenuEntry below still needs that prefix.
            if (!MenuIndex(editor, event, index, message))
                return kExitUsage;
            if (!editor.chooseMenuEntry(event.x, event.y, index, error))
            {
                message = "--event " + Quoted(event.source) + ": " + error;
                return kExitUsage;
            }
            break;
        }
        }
    }
    return kExitOk;
}

int ApplySettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                  std::string& message)
{
    for (const ParameterSetting& setting : settings)
    {
        // Settings take effect one by one, so those before a failing one remain set, and a later
        // setting of the same identifier is applied over an earlier one.
        const AAX_Result result = instance.setParameter(setting.id, setting.value);
        if (result == AAX_ERROR_INVALID_PARAMETER_ID)
        {
            message = "--set " + setting.id + ": the plug-in has no parameter with that identifier";
            std::vector<ParameterInfo> list;
            std::string ignored;
            std::vector<std::string> ids;
            // The list serves the suggestions alone. If it cannot be read, `ids` stays empty and
            // the message goes out without them.
            if (instance.listParameters(list, ignored))
            {
                for (const ParameterInfo& info : list)
                    ids.push_back(info.id);
            }
            std::vector<std::string> close = CloseMatches(setting.id, ids);
            // At most three suggestions are named, taken from the front of the matches.
            if (close.size() > 3)
                close.resize(3);
            if (!close.empty())
                message += " (did you mean " + QuotedList(close) + "?)";
            message += "; 'calvento-host params' lists them";
            return kExitUsage;
        }
        // The identifier was known but the plug-in refused the write, so this counts as kExitError
        // and not as a usage mistake.
        if (result != AAX_SUCCESS)
        {
            message = "--set " + setting.id +
                      ": the plug-in's SetParameterNormalizedValue failed with " +
                      std::to_string(result);
            return kExitError;
        }
    }
    return kExitOk;
}

int RestoreState(PluginInstance& instance, const std::string& path, std::string& message)
{
    ChunkRecord state;
    if (!state.load(path, message))
        return kExitError;
    // The chunk ID is taken from the loaded record itself, so the plug-in is asked for the same
    // chunk that the file holds. The record belongs to the local `state` and is gone when this
    // function returns.
    const AAX_Result result =
        instance.parameters().SetChunk(state.field(kAAX_ChunkIDOffset), state.record());
    if (result != AAX_SUCCESS)
    {
        message = "the plug-in refused the saved state in " + path + " (SetChunk " +
                  std::to_string(result) + ")";
        return kExitError;
    }
    return kExitOk;
}

} // namespace calvento::host
