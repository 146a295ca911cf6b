/*
 * Compares three things that have to agree: the offer the peer answers with, the layout of an
 * editor opened on it, and the process request a render sends. For each offer the peer gets its
 * answer first, then a new instance and editor are made. The steps depend on their order: rows are
 * compared before this code writes a parameter, menus by writing stored indices, and the request
 * last, with switches and presets written anew. A failed step skips the later ones for that offer,
 * while a failed set-up ends the run.
 */
#include "host/validate/EditorOffers.h"

#include "host/driver/PluginInstance.h"
#include "host/editor/PluginEditor.h"
#include "host/validate/EditorGestures.h"
#include "host/validate/MemoryRender.h"
#include "host/validate/PeerOffer.h"
#include "host/validate/ProfileState.h"
#include "host/validate/ValidatorPeer.h"
#include "plugin/protocol/ParameterIds.h"

#include <cmath>

namespace calvento::host::validate
{
namespace
{

struct OfferCase
{
    int tools;
    OfferKind kind;
};

// Zero tools exercises a window without rows and the request's minimum of one listed tool. Twenty
// comes twice so that two kinds of offer meet the largest count.
const OfferCase kOffers[] = {
    {0, OfferKind::Plain}, {1, OfferKind::Foreign},  {6, OfferKind::Plain},
    {12, OfferKind::Long}, {20, OfferKind::Foreign}, {20, OfferKind::Long},
};

// The entry index is held as a view's fractional value. Rounding to nearest keeps 2.9999 at entry
// 3, where a plain cast would give 2.
int MenuIndex(const EditorView& menu)
{
    return static_cast<int>(std::lround(menu.value));
}

// Rows: one per offered tool, in order, named as offered, with a menu of its presets.
bool CheckRows(const LayoutDescription& layout, const companion::Capabilities& offer,
               const std::string& label, CheckResult& result)
{
    const std::vector<ToolRow> rows = layout.toolRows();
    // The counts are compared first because the loop below indexes the offered tools by row
    // number.
    if (rows.size() != offer.tools.size())
    {
        result.fail(label + ": the window shows " + std::to_string(rows.size()) +
                    " tool row(s) for " + std::to_string(offer.tools.size()) + " offered tool(s)");
        return false;
    }
    for (size_t t = 0; t < rows.size(); ++t)
    {
        const ToolRow& row = rows[t];
        const auto& tool = offer.tools[t];
        const std::string where = label + ", tool " + std::to_string(t + 1);
        // Tools count from 1 and rows from 0, so rows[0] must stand for tool 1 and, with twenty
        // offered, rows[19] for tool 20.
        if (row.tool != static_cast<int>(t + 1) || row.name != tool.name)
        {
            result.fail(where + ": row " + std::to_string(t + 1) + " stands for tool " +
                        std::to_string(row.tool) + " named \"" + row.name + "\", not \"" +
                        tool.name + "\"");
            return false;
        }
        // A menu must be there exactly when the tool has presets: a missing menu and a needless
        // one both fail.
        if ((row.menu != nullptr) != !tool.presets.empty())
        {
            result.fail(where + ": " + std::to_string(tool.presets.size()) +
                        " preset(s) offered, but the row " +
                        (row.menu != nullptr ? "has" : "has no") + " menu");
            return false;
        }
        // The whole lists are compared, so number, text and order all count. An extra entry for a
        // stored number that is not offered would fail here too, which is why this runs before
        // CheckMenus stores such numbers.
        if (row.menu != nullptr && row.menu->entries != tool.presets)
        {
            result.fail(where + ": the menu holds " + std::to_string(row.menu->entries.size()) +
                        " entries; " + std::to_string(tool.presets.size()) +
                        " presets were offered, in their order");
            return false;
        }
    }
    return true;
}

// Every menu shows the entry its parameter stores, for every stored index from the first to
// the last, and one past the last (shown as not offered, the stored number kept).
bool CheckMenus(PluginEditor& editor, PluginInstance& instance,
                const companion::Capabilities& offer, const std::string& label, CheckResult& result)
{
    for (size_t t = 0; t < offer.tools.size(); ++t)
    {
        const int count = static_cast<int>(offer.tools[t].presets.size());
        // A tool without presets has no menu to compare, as CheckRows has already established.
        if (count == 0)
            continue;
        const int tool = static_cast<int>(t + 1);
        // The upper bound is included on purpose. With 3 presets, `stored` runs 0, 1, 2, 3 and the
        // last one is the index that is not offered.
        for (int stored = 0; stored <= count; ++stored)
        {
            // An index is stored as hundredths of the normalized range: 7 becomes 0.07. With a
            // hundred presets the index past the last becomes 1.0, the top of that range.
            instance.setParameter(ToolPresetId(tool), stored * 0.01);
            instance.host().flush();
            // The layout is taken again after each write and flush, since one read earlier would
            // show the previous index.
            const LayoutDescription layout = editor.layout();
            const std::vector<ToolRow> rows = layout.toolRows();
            const EditorView* menu = t < rows.size() ? rows[t].menu : nullptr;
            if (menu == nullptr)
                return false;
            const int shown = MenuIndex(*menu);
            if (stored < count)
            {
                if (shown != stored)
                {
                    result.fail(label + ", tool " + std::to_string(tool) + ": \"" +
                                ToolPresetId(tool) + "\" stores preset " + std::to_string(stored) +
                                " of " + std::to_string(count) + ", but the menu shows entry " +
                                std::to_string(shown));
                    return false;
                }
                continue;
            }
            // A stored number the companion does not offer is shown as such, in an extra
            // entry after the offered ones, and the stored setting is never written back.
            double after = -1.0;
            // `after` starts at -1 so that a read which leaves it unwritten rounds to -100 and
            // fails the comparison below.
            instance.parameters().GetParameterNormalizedValue(ToolPresetId(tool), &after);
            // With 6 presets the offered entries are 0 to 5, so the menu must show entry 6, hold 7
            // entries, and say "not offered" in the last one.
            const bool extraEntry = shown == count &&
                                    static_cast<int>(menu->entries.size()) == count + 1 &&
                                    menu->entries.back().find("not offered") != std::string::npos;
            // Rounding takes out the error of the 0.01 scale before the stored number is compared
            // as an integer.
            if (!extraEntry || std::lround(after * 100.0) != stored)
            {
                result.fail(
                    label + ", tool " + std::to_string(tool) + ": \"" + ToolPresetId(tool) +
                    "\" stores preset " + std::to_string(stored) + ", which is not offered (" +
                    std::to_string(count) + " presets), but the menu shows entry " +
                    std::to_string(shown) + " of " + std::to_string(menu->entries.size()) +
                    " and the parameter now stores " + std::to_string(std::lround(after * 100.0)) +
                    " (it must show the stored number as not offered and keep it)");
                return false;
            }
        }
    }
    return true;
}

// The request lists what the window shows: as many tools as rows (tool 1's alone when none),
// each switch and menu as shown.
void CheckRequest(PluginEditor& editor, PluginInstance& instance, CheckContext& context,
                  const companion::Capabilities& offer, const std::string& label,
                  CheckResult& result)
{
    std::uniform_int_distribution<int> coin(0, 1);
    for (size_t t = 0; t < offer.tools.size(); ++t)
    {
        const int count = static_cast<int>(offer.tools[t].presets.size());
        const int tool = static_cast<int>(t + 1);
        // All switches go off first, so that what is on afterwards is what the steps below turned
        // on.
        instance.setParameter(ToolSwitchId(tool), 0.0);
        // CheckMenus left these parameters one past the last preset; an offered one is drawn here
        // instead. The guard is needed because a distribution from 0 to -1 is not valid. Tools
        // without presets keep what they store.
        if (count > 0)
            instance.setParameter(ToolPresetId(tool),
                                  std::uniform_int_distribution<int>(0, count - 1)(context.random) *
                                      0.01);
    }
    // The last tool on, and some others; the companion refuses none of them.
    if (!offer.tools.empty())
        instance.setParameter(ToolSwitchId(static_cast<int>(offer.tools.size())), 1.0);
    // Writing `t + 1 < size` leaves out the last tool, already on, and also copes with no tools,
    // where `size - 1` would wrap around to a huge unsigned number.
    for (size_t t = 0; t + 1 < offer.tools.size(); ++t)
    {
        if (coin(context.random) == 1)
            instance.setParameter(ToolSwitchId(static_cast<int>(t + 1)), 1.0);
    }
    instance.host().flush();
    const LayoutDescription layout = editor.layout();
    const std::vector<ToolRow> rows = layout.toolRows();
    std::vector<bool> shownOn;
    std::vector<int> shownPresets;
    for (const ToolRow& row : rows)
    {
        // What the window shows is noted before the render, so the request is held against the
        // state the render started from.
        shownOn.push_back(row.toolSwitch->value >= 0.5f);
        double stored = 0.0;
        instance.parameters().GetParameterNormalizedValue(ToolPresetId(row.tool), &stored);
        // A row without a menu shows no preset, so the parameter's own number is expected. Adding
        // 0.49 before the cut makes up for values that fall just short: 0.29 * 100 comes out
        // slightly under 29 and still gives 29.
        shownPresets.push_back(row.menu != nullptr ? MenuIndex(*row.menu)
                                                   : static_cast<int>(stored * 100 + 0.49));
    }
    // Requests gathered so far are dropped, so that the next take counts those of this render.
    context.peer->takeRequests();
    // 1000 frames are no multiple of the 400-frame block, so the render cannot consist of full
    // blocks alone.
    std::vector<float> input(1000, 0.25f);
    std::vector<float> output;
    std::string error;
    if (!RenderChannel(instance, input, 400, output, error))
    {
        result.fail(label + ": a render with the editor open: " + error);
        return;
    }
    const std::vector<companion::ProcessSettings> requests = context.peer->takeRequests();
    const std::string profile =
        ProfileStateBehind(StatusCode(instance), context.peer->profileFolder());
    // No request together with a profile explanation is noted and not judged. No request without
    // one falls through to the next test and fails as 0 requests.
    if (requests.empty() && !profile.empty())
    {
        result.note("not judged: the process request against the window, as the exchange file "
                    "could not be created; " +
                    profile);
        return;
    }
    if (requests.size() != 1)
    {
        result.fail(label + ": a render sent " + std::to_string(requests.size()) +
                    " process requests, not one");
        return;
    }
    const companion::ProcessSettings& sent = requests.front();
    // The request lists at least one tool even when the window has no rows: 0 rows expect 1, 1 row
    // expects 1, 20 rows expect 20.
    const size_t listed = std::max<size_t>(1, rows.size());
    if (sent.toolsOn.size() != listed)
    {
        result.fail(label + ": the process request lists " + std::to_string(sent.toolsOn.size()) +
                    " tool(s); the window shows " + std::to_string(rows.size()));
        return;
    }
    // The loop runs over rows, so with an empty offer the single listed tool is counted above but
    // its switch and preset are not compared.
    for (size_t t = 0; t < rows.size(); ++t)
    {
        if (sent.toolsOn[t] != shownOn[t] || sent.presets[t] != shownPresets[t])
        {
            result.fail(label + ", tool " + std::to_string(t + 1) + ": the process request says " +
                        (sent.toolsOn[t] ? "on" : "off") + " with preset " +
                        std::to_string(sent.presets[t]) + "; the window shows " +
                        (shownOn[t] ? "on" : "off") + " with preset " +
                        std::to_string(shownPresets[t]));
            return;
        }
    }
}

} // namespace

void CheckEditorOffers(CheckContext& context, CheckResult& result, const PluginSession& session,
                       const std::vector<std::string>& parameterIds)
{
    ValidatorPeer& peer = *context.peer;
    for (const OfferCase& c : kOffers)
    {
        const std::string label = "offering " + DescribeOffer(c.tools, c.kind);
        const companion::Capabilities offer = MakeOffer(c.tools, c.kind);
        std::string error;
        // The answer is set before the instance exists, so the editor opens on this offer.
        if (!peer.answer(offer, error))
        {
            result.fail(label + ": " + error);
            return;
        }
        std::unique_ptr<PluginInstance> instance =
            PluginInstance::create(session, 48000.0f, true, error);
        // Declared after the instance, the editor is destroyed before it, also on `continue` and
        // `return`. When the instance could not be made, `error` still holds that reason for the
        // message below.
        std::unique_ptr<PluginEditor> editor =
            instance != nullptr ? PluginEditor::open(session, *instance, error) : nullptr;
        if (editor == nullptr)
        {
            result.fail(label + ": the editor does not open: " + error);
            return;
        }
        std::string reason;
        // From here on a failure concerns this offer alone, so the loop goes on with the next one.
        if (!EditorHolds(*editor, *instance, parameterIds, reason))
        {
            result.fail(label + ": " + reason);
            continue;
        }
        if (!CheckRows(editor->layout(), offer, label, result) ||
            !CheckMenus(*editor, *instance, offer, label, result))
            continue;
        CheckRequest(*editor, *instance, context, offer, label, result);
    }
    result.figure("offers", static_cast<double>(std::size(kOffers)));
    std::string error;
    // Once the loop has run through, the peer is left answering with six plain tools instead of
    // the last case's twenty long ones. The outcome of this call is not judged.
    peer.answer(MakeOffer(6, OfferKind::Plain), error);
}

} // namespace calvento::host::validate
