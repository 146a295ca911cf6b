/*
 * Builds the editor's whole set of controls in the constructor, from what the companion
 * application answers. The query comes first because the tool count decides the frame's height,
 * the number of rows and the status line's position. Then come the title, logo and status, a row
 * for each tool, and the range row if the query succeeded with at least one tool. Each switch,
 * menu, field and button gets this view as its listener, plus a tag by which later edits find
 * their parameter. Members of controls that are not built stay null.
 */
#include "plugin/editor/DemoGain_View.h"

#include "platform/folders/Folders.h"
#include "plugin/editor/DemoGain_GUI.h"
#include "plugin/editor/DemoGain_ViewPrivate.h"
#include "plugin/editor/EditorLayout.h"
#include "plugin/editor/EditorPalette.h"
#include "plugin/editor/LogoBitmap.h"
#include "plugin/editor/StatusLine.h"
#include "plugin/link/CompanionLink.h"
#include "plugin/link/ParametersQuery.h"
#include "plugin/protocol/ExchangeNames.h"
#include "plugin/protocol/ValueEncoding.h"

#include <exception>
#include <filesystem>
#include <string>

using namespace VSTGUI;
using demogain_view::kMinDistance;

namespace layout = editor_layout;

namespace
{

// The range limit the fields keep to after a query that reached the companion: its highest
// frequency, unless that leaves no room for the narrowest band the fields allow (0 to 20 Hz),
// as 0, a negative number or no number do; then half the host's sample rate, or, when the host
// gives no usable rate either, the limit of an editor that never asked.
float UsableRangeLimit(float rangeMax, float sampleRate)
{
    // Both tests are written as >= so that NaN fails them and falls through. With rangeMax 0, a
    // rate of 48000 gives 24000, while a rate of 0 gives kUnqueriedRangeMax.
    if (rangeMax >= kMinDistance)
        return rangeMax;
    const float half = sampleRate * 0.5f;
    return half >= kMinDistance ? half : calvento::AppCapabilities::kUnqueriedRangeMax;
}

void StyleLabel(CTextLabel* label)
{
    label->setFont(EditorFont());
    label->setFontColor(kEditorGrey);
    label->setBackColor(kEditorTransparent);
    label->setFrameColor(kEditorTransparent);
    label->setHoriAlign(kLeftText);
}

// True when the companion application's executable sits in its Program Files folder (a UTF-8
// path). A path that cannot even be formed counts as no executable: the build goes on.
bool CompanionInstalled()
{
    std::string programFiles;
    if (!calvento::GetProgramFilesFolder(programFiles))
        return false;
    const std::string path =
        calvento::JoinPath(calvento::JoinPath(programFiles, calvento::kCompanionFolderName),
                           calvento::kCompanionExecutableName);
    try
    {
        // The error_code overload reports file system errors as false; the catch is for what
        // forming the path may throw.
        std::error_code error;
        return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

DemoGain_View::DemoGain_View(void* parentWindow, AAX_IEffectParameters* parameters,
                             VSTGUIEditorInterface* editor, AAX_IViewContainer* container)
    : VSTGUI_ContentView(parentWindow, parameters, editor), viewContainer(container)
{
    // Starts from an empty offer: with no tools and no presets, the row loops have nothing to
    // build.
    capabilities.toolCount = 0;
    for (int tool = 0; tool < calvento::AppCapabilities::kMaxTools; ++tool)
    {
        capabilities.presetCounts[tool] = 0;
        for (int preset = 0; preset < calvento::AppCapabilities::kMaxPresets; ++preset)
            capabilities.presetNames[tool][preset][0] = '\0';
    }
    capabilities.rangeMax = calvento::AppCapabilities::kUnqueriedRangeMax;
    capabilities.queryOk = false;
    capabilities.status = calvento::kStatusQueryRunning;

    // The returned code is not used here; the steps below go by capabilities.queryOk.
    QueryParameters();
    if (!capabilities.queryOk)
        ApplyQueryFailure();
    else
        capabilities.rangeMax = UsableRangeLimit(capabilities.rangeMax, QuerySampleRate());

    // Written after a failed query too, so the parameter matches the number of rows this frame is
    // built with.
    const int tools = capabilities.toolCount;
    if (parameters != nullptr)
        parameters->SetParameterNormalizedValue(calvento::kToolCountId,
                                                calvento::EncodeWholeNumber(tools));

    // The height follows from the tool count, so the size can only be set once the query is over.
    setSize(layout::kWidth, layout::Height(tools));
    setViewSize(CRect(0, 0, layout::kWidth, layout::Height(tools)), true);
    setBackgroundColor(kEditorDarkGrey);

    BuildTitleLogoAndStatus();
    BuildToolRows();
    if (capabilities.queryOk && tools >= 1)
        BuildRangeRow();
}

DemoGain_View::~DemoGain_View() = default;

float DemoGain_View::QuerySampleRate()
{
    // An editor that is not a DemoGain_GUI gives rate 0, which UsableRangeLimit treats as no
    // usable rate.
    auto* gui = dynamic_cast<DemoGain_GUI*>(getEditor());
    return gui != nullptr ? gui->SampleRate() : 0.0f;
}

int DemoGain_View::QueryParameters()
{
    auto* gui = dynamic_cast<DemoGain_GUI*>(getEditor());
    const float rate = QuerySampleRate();
    // The link lives only for this call. Without a DemoGain_GUI it uses a default-constructed
    // endpoint; otherwise it uses the editor's, so a different endpoint must be set before the
    // view is created.
    const calvento::CompanionLink link(gui != nullptr ? gui->Companion()
                                                      : calvento::CompanionEndpoint());
    return calvento::QueryCapabilities(link, rate, capabilities) ? 0 : 1;
}

// Replaces the status left by the query with one of two causes, told apart by whether the
// executable is on disk.
void DemoGain_View::ApplyQueryFailure()
{
    // An installed companion that does not answer is most likely not running; without its
    // executable it is most likely not installed.
    capabilities.status = CompanionInstalled() ? calvento::kStatusCompanionNotRunning
                                               : calvento::kStatusEditorQueryFailed;
}

void DemoGain_View::BuildTitleLogoAndStatus()
{
    char title[64];
    // snprintf cuts a long version so that the title, with its terminator, fits the 64 bytes.
    std::snprintf(title, sizeof title, "Calvento DX (ver.%s)", capabilities.version);
    titleLabel = new CTextLabel(layout::Title(), title);
    StyleLabel(titleLabel);
    // The frame takes over the reference from new, here and for every control added below. The
    // members are plain pointers for later access and must not be released by this class.
    addView(titleLabel);

    // Without a bitmap the button is still made, from a width and height of 0, so logoButton is
    // set either way.
    CBitmap* logo = SharedLogoBitmap();
    const CCoord w = logo != nullptr ? logo->getWidth() : 0;
    const CCoord h = logo != nullptr ? logo->getHeight() : 0;
    // A kick button's bitmap stacks its two states, so one image is half the height: a bitmap 60
    // high gives 30.
    logoButton =
        new DemoGain_KickButtonVST(layout::Logo(w, h), this, kLogoTag, h / 2, logo, CPoint(0, 0));
    logoButton->viewContainer = viewContainer;
    logoButton->paramID = kLogoId;
    logoButton->setMin(0);
    logoButton->setMax(1);
    addView(logoButton);

    statusLabel = new CTextLabel(layout::Status(capabilities.toolCount), kStatusInitText);
    StyleLabel(statusLabel);
    addView(statusLabel);
#ifdef CALVENTO_FAULT_EDITOR_LEAKS_VIEW
    // A fault for the validator's tests only (tests/host/validate): a reference the frame never
    // gives back, so one view outlives every build.
    statusLabel->remember();
#endif
}

void DemoGain_View::BuildToolRows()
{
    for (int index = 0; index < capabilities.toolCount; ++index)
    {
        // Tags and layout rows count from 1, arrays from 0: the tool at index 2 has switch tag 3
        // and identifier entry 2. valueChanged and EditedParameter undo this with tag - 1.
        const int tool = index + 1;
        auto* toolSwitch =
            new DemoGain_OnOffButtonVSTvect(layout::ToolSwitch(tool), this, tool, nullptr);
        toolSwitch->viewContainer = viewContainer;
        toolSwitch->paramID = calvento::kToolParameterIds[index];
        toolSwitch->setMin(0);
        toolSwitch->setMax(1);
        toolSwitches[index] = toolSwitch;
        addView(toolSwitch);

        auto* label = new CTextLabel(layout::ToolName(tool), capabilities.toolNames[index]);
        StyleLabel(label);
        toolLabels[index] = label;
        addView(label);

        // A tool without presets keeps its switch and name but gets no menu, so its presetMenus
        // entry stays null.
        if (capabilities.presetCounts[index] < 1)
            continue;
        // Presets are added in order at their own position, so an entry's index is its preset
        // number, as showPreset and chosenPreset expect. The menu's tag must also lead to its
        // identifier through tag - 1, which requires kFirstMenuTag to equal kToolCount + 1.
        auto* menu = new DemoGain_MenuVST(layout::PresetMenu(tool), this, kFirstMenuTag + index);
        menu->viewContainer = viewContainer;
        menu->paramID = calvento::kToolParameterIds[calvento::kToolCount + index];
        menu->setFont(EditorFont());
        menu->setFontColor(kEditorGreen);
        menu->setBackColor(kEditorTransparent);
        menu->setFrameColor(kEditorTransparent);
        menu->setHoriAlign(kCenterText);
#ifdef CALVENTO_FAULT_MENU_CAPS_ENTRIES
        // Test-only fault (tests/host/validate): a menu keeps at most 50 presets.
        for (int preset = 0; preset < capabilities.presetCounts[index] && preset < 50; ++preset)
#else
        for (int preset = 0; preset < capabilities.presetCounts[index]; ++preset)
#endif
            menu->addEntry(capabilities.presetNames[index][preset], preset);
        presetMenus[index] = menu;
        addView(menu);
    }
}

void DemoGain_View::BuildRangeRow()
{
    const int tools = capabilities.toolCount;
    AAX_IEffectParameters* parameters = GetEffectParameters();

    auto makeNudge = [this](const CRect& rect, int32 tag, const char* id, int32_t direction)
    {
        // An image height of 0 and no bitmap are enough because this button's draw uses neither.
        auto* button = new DemoGain_KickButtonVSTvect(rect, this, tag, 0, nullptr, CPoint(0, 0));
        button->viewContainer = viewContainer;
        button->paramID = id;
        button->setMin(0);
        button->setMax(1);
        button->setDirection(direction);
        return button;
    };
    // Fields get no view container or parameter identifier; their edits reach the parameters
    // through this view as listener.
    auto makeField = [this](const CRect& rect, int32 tag)
    {
        auto* field = new CTextEdit(rect, this, tag);
        field->setBackColor(kEditorTransparent);
        field->setFrameColor(kEditorTransparent);
        field->setFontColor(kEditorBlue);
        field->setFont(EditorFont());
        field->setHoriAlign(kRightText);
        return field;
    };

    rangeSwitch =
        new DemoGain_OnOffButtonVSTvect(layout::RangeSwitch(tools), this, kRangeSwitchTag, nullptr);
    rangeSwitch->viewContainer = viewContainer;
    rangeSwitch->paramID = calvento::kBandSwitchId;
    rangeSwitch->setMin(0);
    rangeSwitch->setMax(1);
    addView(rangeSwitch);

    rangeFromLabel = new CTextLabel(layout::RangeFromLabel(tools), "Range (Hz) From");
    StyleLabel(rangeFromLabel);
    addView(rangeFromLabel);

    minField = makeField(layout::MinField(tools), kMinFieldTag);
    addView(minField);
    minUpButton = makeNudge(layout::MinUp(tools), kMinUpTag, kMinUpId, 1);
    addView(minUpButton);
    minDownButton = makeNudge(layout::MinDown(tools), kMinDownTag, kMinDownId, 0);
    addView(minDownButton);

    rangeToLabel = new CTextLabel(layout::RangeToLabel(tools), "To");
    StyleLabel(rangeToLabel);
    addView(rangeToLabel);

    if (parameters != nullptr)
    {
        // The limit becomes the upper bound's default, and the bound of a new instance. An
        // upper bound the user set is kept, brought within the limit.
        const double limit = calvento::EncodeFrequency(capabilities.rangeMax);
        parameters->SetParameterDefaultNormalizedValue(calvento::kMaxFrequencyId, limit);
        // Starting at the limit gives upper a defined value even if the read below fails.
        double upper = limit;
        // The limit replaces the stored bound in three cases: the read fails, the value still
        // equals kMaxFrequencyDefault once narrowed to float, or it is not within the limit.
        // Writing the last test as !(upper <= limit) catches NaN too. With a limit of 22000 Hz, a
        // bound the user set to 8000 Hz stays, and one of 30000 Hz becomes 22000 Hz.
        if (parameters->GetParameterNormalizedValue(calvento::kMaxFrequencyId, &upper) !=
                AAX_SUCCESS ||
            static_cast<float>(upper) == calvento::kMaxFrequencyDefault || !(upper <= limit))
            upper = limit;
        // maxField is still null at this point, so the write settles the parameter before there is
        // a field to show it.
        parameters->SetParameterNormalizedValue(calvento::kMaxFrequencyId, upper);
    }

    maxField = makeField(layout::MaxField(tools), kMaxFieldTag);
    addView(maxField);
    maxUpButton = makeNudge(layout::MaxUp(tools), kMaxUpTag, kMaxUpId, 1);
    addView(maxUpButton);
    maxDownButton = makeNudge(layout::MaxDown(tools), kMaxDownTag, kMaxDownId, 0);
    addView(maxDownButton);
}
