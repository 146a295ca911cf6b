/*
 * Checks how the editor's controls answer the mouse, typed text and host updates. The
 * EditorListener tests open a whole editor, act through Type, Nudge, click or set, and compare the
 * model's values with what the controls show. The EditorControls tests look mainly at single
 * controls, with a Listener that logs their reports or a RecordingDrawContext that logs their
 * drawing. Frequencies travel as hertz divided by kScale. Tags 41 to 44 are the nudge buttons, 45
 * and 46 the fields of the lower and upper bound, 47 the range switch.
 */
#include "platform/aax/vstgui/AAX_CVSTGUIButtonState.h"
#include "platform/vstgui/recording/RecordingDrawContext.h"
#include "plugin/editor/DemoGain_KickButtonVSTvect.h"
#include "plugin/editor/DemoGain_MenuVST.h"
#include "plugin/editor/DemoGain_OnOffButtonVSTvect.h"
#include "plugin/editor/EditorPalette.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VSTGUI;
using calvento::test::CapabilitiesAnswer;
using calvento::test::OpenEditor;
using calvento::test::TestViewContainer;

namespace
{

// The frequency in hertz that a normalized value of 1.0 stands for; 100 Hz is stored as about
// 0.00052.
constexpr double kScale = 192000.0;

// Hears what a control reports.
struct Listener : IControlListener
{
    void valueChanged(CControl* control) override
    {
        // std::to_string writes six decimals, so a report of 0 is logged as "value 0.000000".
        events.push_back("value " + std::to_string(control->getValue()));
    }
    void controlBeginEdit(CControl*) override { events.push_back("begin"); }
    void controlEndEdit(CControl*) override { events.push_back("end"); }
    std::vector<std::string> events;
};

double Hertz(const OpenEditor& editor, const char* id)
{
    // Rounds to single precision before scaling. Near 30000 Hz this adds an error of about 0.002
    // Hz at most, well inside the 0.01 the tests allow.
    return static_cast<float>(editor.value(id)) * kScale;
}

void Type(OpenEditor& editor, int tag, const char* text)
{
    auto* field = dynamic_cast<CTextEdit*>(editor.control(tag));
    // A fatal failure in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(field, nullptr);
    field->commitText(text);
}

const char* FieldText(OpenEditor& editor, int tag)
{
    return dynamic_cast<CTextEdit*>(editor.control(tag))->getText();
}

void Nudge(OpenEditor& editor, int tag)
{
    // Takes the position from the control itself, so the tests do not depend on where the layout
    // puts the button.
    const CRect r = editor.control(tag)->getViewSize();
    editor.click(r.left + 5, r.top + 5);
}

// Tool A has 3 presets and tool B has as many as asked for: 60 make index 53 a valid choice, 3
// leave index 29 without an entry. The companion offers 30000 Hz, so half the sample rate, 22050
// Hz, is the limit that counts. The editor is built directly in the caller's variable, which
// matters because the host's update listener keeps its address.
OpenEditor ToolEditor(int presets = 60)
{
    return OpenEditor(CapabilitiesAnswer({"A", "B"}, {3, presets}, "1", "30000"), 44100.0f);
}

} // namespace

TEST(EditorListener, FrequencyFieldsAndNudgesKeepTheBoundsApart)
{
    // The bounds stay at least 20 Hz apart, and the edited one gives way: 50 typed as the upper
    // bound over a lower bound of 100 becomes 120, and 30000 typed as the lower bound under 20000
    // becomes 19980.
    struct Case
    {
        const char* name;
        double minHz, maxHz;
        int tag;           // 41-44 nudge, 45/46 field
        const char* typed; // for fields
        double expectMin, expectMax;
        const char* shown; // the field's text afterwards
    };
    // Range limit 22050 Hz (host at 44100 Hz).
    const Case cases[] = {
        {"max clamped to the limit", 100, 20000, 46, "100000", 100, 22050, "22050"},
        {"max kept 20 Hz above min", 100, 20000, 46, "50", 100, 120, "120"},
        {"negative min", 100, 20000, 45, "-5", 0, 20000, "0"},
        {"min kept 20 Hz below max", 100, 20000, 45, "30000", 19980, 20000, "19980"},
        {"no number counts as 0", 500, 20000, 45, "abc", 0, 20000, "0"},
        {"min down at 0 stays", 0, 20000, 42, nullptr, 0, 20000, "0"},
        {"min up stops 20 below max", 19975, 20000, 41, nullptr, 19980, 20000, "19980"},
        {"min above the limit wins", 30000, 20000, 44, nullptr, 30000, 30020, "30020"},
        {"max up at the limit stays", 100, 22050, 43, nullptr, 100, 22050, "22050"},
    };
    // The row with the lower bound at 30000 shows which rule comes last: the upper bound ends at
    // 30000 + 20 = 30020, although the range limit is 22050.
    for (const Case& c : cases)
    {
        OpenEditor editor = ToolEditor();
        // Writes the model directly, so the starting state may break the rules, as with a lower
        // bound of 30000 above an upper one of 20000. The edit that follows applies them.
        editor.set(calvento::kMinFrequencyId, c.minHz / kScale);
        editor.set(calvento::kMaxFrequencyId, c.maxHz / kScale);
        if (c.typed != nullptr)
            Type(editor, c.tag, c.typed);
        else
            Nudge(editor, c.tag);
        EXPECT_NEAR(Hertz(editor, calvento::kMinFrequencyId), c.expectMin, 0.01) << c.name;
        EXPECT_NEAR(Hertz(editor, calvento::kMaxFrequencyId), c.expectMax, 0.01) << c.name;
        // Buttons 41 and 42 move the lower bound shown in field 45; 43 and 44 move the upper one
        // in field 46.
        const int fieldTag = c.tag == 41 || c.tag == 42 || c.tag == 45 ? 45 : 46;
        EXPECT_STREQ(FieldText(editor, fieldTag), c.shown) << c.name;
    }
}

// Every text reads as a number or as none, and no conversion is left undefined: NaN counts as
// no number, infinities and numbers beyond double's range meet the limits.
TEST(EditorListener, AnyTypedTextGivesABoundWithinTheRules)
{
    // Text without a number counts as 0, which the rules then move: "nan" ends at 100 + 20 = 120
    // in the upper field and at 0 in the lower. Otherwise the leading number counts and the rest
    // is ignored: "1,5" gives 1, "12.5e2Hz" gives 1250, and the hexadecimal 0x1p4 is 1 times 2 to
    // the power 4, so 16.
    struct Case
    {
        int tag;
        const char* typed;
        double expectHz;   // the bound the field sets
        const char* shown; // its text afterwards
    };
    // Range limit 22050 Hz; the lower bound at 100 Hz, the upper at 20000 Hz.
    const std::string digits400(400, '9');
    // The 400 nines exceed the largest double, about 1.8e308, and so meet the limit of 22050.
    // Their string is a variable of its own because the table keeps only a pointer into it.
    const Case cases[] = {
        {46, "nan", 120, "120"},
        {46, "-nan", 120, "120"},
        {46, "NaN(123)", 120, "120"},
        {45, "nan", 0, "0"},
        {46, "inf", 22050, "22050"},
        {46, "-infinity", 120, "120"},
        {45, "inf", 19980, "19980"},
        {45, "-inf", 0, "0"},
        {46, "1e400", 22050, "22050"},
        {45, "-1e400", 0, "0"},
        {45, "-0", 0, "0"},
        {46, digits400.c_str(), 22050, "22050"},
        {45, "1e-400", 0, "0"},
        {45, "  +12.5e2Hz", 1250, "1250"},
        {45, "0x1p4", 16, "16"},
        {45, "", 0, "0"},
        {45, "1,5", 1, "1"},
    };
    for (const Case& c : cases)
    {
        OpenEditor editor = ToolEditor();
        editor.set(calvento::kMinFrequencyId, 100 / kScale);
        editor.set(calvento::kMaxFrequencyId, 20000 / kScale);
        Type(editor, c.tag, c.typed);
        const char* id = c.tag == 45 ? calvento::kMinFrequencyId : calvento::kMaxFrequencyId;
        EXPECT_NEAR(Hertz(editor, id), c.expectHz, 0.01) << c.typed;
        EXPECT_STREQ(FieldText(editor, c.tag), c.shown) << c.typed;
    }
}

// What the window draws after NaN was typed into the upper field: the bound the rules give, in
// the field's rectangle, and no text of an undefined conversion anywhere.
TEST(EditorListener, AfterTypingNanTheWindowDrawsTheBoundTheRulesGive)
{
    OpenEditor editor = ToolEditor();
    editor.set(calvento::kMinFrequencyId, 100 / kScale);
    editor.set(calvento::kMaxFrequencyId, 20000 / kScale);
    Type(editor, 46, "nan");
    RecordingDrawContext context;
    editor.view().draw(&context);
    const CRect field = editor.control(46)->getViewSize();
    int shown = 0;
    for (const DrawOp& op : context.ops())
    {
        if (op.kind != DrawOp::Kind::DrawString)
            continue;
        // 2147483648 is 2 to the power 31, the size of the lowest 32-bit integer, which is what
        // converting NaN to an integer commonly yields.
        EXPECT_EQ(op.text.find("2147483648"), std::string::npos) << toString(op);
        if (op.rect == field)
        {
            EXPECT_EQ(op.text, "120");
            ++shown;
        }
    }
    // Without this count the test would pass even if the field drew no text at all.
    EXPECT_EQ(shown, 1);
}

// A host that sets a comma-decimal locale does not change how the fields read a point.
TEST(EditorListener, FieldsReadAPointWhateverTheLocale)
{
    // Copied into a string, because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "German"};
    const char* set = nullptr;
    // Locale names differ between systems, so the first one installed here is taken. A failed
    // setlocale changes nothing, which lets the skip below leave without restoring.
    for (const char* name : commaLocales)
        if ((set = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (set == nullptr)
        GTEST_SKIP() << "no comma-decimal locale on this machine (scripts/setup.sh generates "
                        "de_DE.UTF-8)";
    // Proves that the comma locale is in force: atof stops at the point and returns 0.
    ASSERT_EQ(std::atof("0.5"), 0.0 + 0) << "the locale " << set << " reads 0.5 as 0";
    OpenEditor editor(CapabilitiesAnswer({"A"}, {1}, "1", "30000"), 44100.0f, true);
    editor.host.flush();
    // A reader that followed the locale would stop at the point, and the fields would still show
    // 1234 and 8000 after the flush instead of 1235 and 8001.
    Type(editor, 45, "1234.7");
    EXPECT_STREQ(FieldText(editor, 45), "1234");
    editor.host.flush();
    EXPECT_STREQ(FieldText(editor, 45), "1235");
    Type(editor, 46, "8000.7e0");
    editor.host.flush();
    EXPECT_STREQ(FieldText(editor, 46), "8001");
    // The locale belongs to the whole process, so later tests need the old one back.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(EditorListener, AClickOnANudgeButtonAppliesTwoStepsWhenTheHostAppliesAtOnce)
{
    OpenEditor editor = ToolEditor();
    editor.set(calvento::kMinFrequencyId, 1000 / kScale);
    Nudge(editor, 41);
    // One click moves the bound by 20 Hz, two steps of 10, because the second step starts from the
    // 1010 that the host has already applied.
    EXPECT_NEAR(Hertz(editor, calvento::kMinFrequencyId), 1020, 0.01);
}

TEST(EditorListener, TypedFractionShowsCutThenTheHostsRoundedValue)
{
    // Deferred mode holds a typed value back until flush, so the field can be read in both states:
    // 1234, cut by the editor, and then 1235, rounded from the 1234.7 in the model.
    OpenEditor editor(CapabilitiesAnswer({"A"}, {1}, "1", "30000"), 44100.0f, true);
    editor.host.flush();
    Type(editor, 45, "1234.7");
    EXPECT_STREQ(FieldText(editor, 45), "1234");
    editor.host.flush();
    // The parameter keeps the fraction; only the shown text is a whole number.
    EXPECT_FLOAT_EQ(static_cast<float>(editor.value(calvento::kMinFrequencyId)),
                    static_cast<float>(1234.7 / kScale));
    EXPECT_STREQ(FieldText(editor, 45), "1235");
}

TEST(EditorListener, SwitchesMenusAndTheRangeSwitchWriteTheirParameters)
{
    OpenEditor editor = ToolEditor();
    editor.click(50, 130); // switch of tool 2
    EXPECT_EQ(editor.value("Par2"), 1.0);
    EXPECT_EQ(editor.host.touchCount("Par2"), 1);
    // Depth 0 means the touch was also released; an open one would tell the host that the control
    // is still being held.
    EXPECT_EQ(editor.host.touchDepth("Par2"), 0);

    // Queued before the click, because the menu asks for its choice while the press is being
    // handled.
    editor.container.window.pushMenuChoice(53);
    editor.click(400, 130); // menu of tool 2
    // A menu index is stored in hundredths, so entry 53 becomes 0.53.
    EXPECT_FLOAT_EQ(static_cast<float>(editor.value("Men2")), 0.53f);
    EXPECT_EQ(editor.host.touchCount("Men2"), 1);

    const CRect range = editor.control(47)->getViewSize();
    editor.click(range.left + 5, range.top + 5);
    EXPECT_EQ(editor.value(calvento::kBandSwitchId), 1.0);
    EXPECT_EQ(editor.host.touchCount(calvento::kBandSwitchId), 1);

    editor.click(480, 30); // the logo: touches and writes nothing
    EXPECT_EQ(editor.host.touchCount("Logo"), 0);
}

TEST(EditorListener, HostUpdatesReachTheControls)
{
    OpenEditor editor = ToolEditor();
    // Only the model is written here; the change reaches the menu by way of the host's update
    // listener and ParameterUpdated.
    editor.set("Men2", static_cast<float>(0.53));
    EXPECT_EQ(dynamic_cast<COptionMenu*>(editor.control(22))->getCurrentIndex(), 53);
    editor.set("Par1", 1.0);
    EXPECT_EQ(editor.control(1)->getValue(), 1.0f);
    editor.set(calvento::kMinFrequencyId, 440.0 / kScale);
    EXPECT_STREQ(FieldText(editor, 45), "440");

    // Identifiers without a control change nothing.
    const auto before = editor.container.window.invalidRects().size();
    for (const char* id : {calvento::kToolCountId, calvento::kStatusId, "MasterBypass", "Par9"})
        editor.gui->ParameterUpdated(id);
    // Counts the redraw requests, which would reveal a touched control even if its value had
    // stayed the same.
    EXPECT_EQ(editor.container.window.invalidRects().size(), before);
}

// A preset index the companion does not offer (a project made with another one): the menu
// shows it as not offered, an extra last entry, and nothing writes the parameter back; choosing
// that entry keeps the stored number, an offered entry replaces it.
TEST(EditorListener, APresetNotOfferedIsShownAsSuchAndKept)
{
    OpenEditor stored = ToolEditor(3);
    // Tool B offers the indices 0 to 2 here, so 29 has no entry.
    stored.set("Men2", static_cast<float>(0.29));
    stored.Reopen();
    // Fetched after Reopen, which replaced the GUI and its controls.
    auto* menu = dynamic_cast<COptionMenu*>(stored.control(22));
    ASSERT_NE(menu, nullptr);
    // Three offered entries plus the extra one make 4, so the extra one has index 3.
    const int offered = menu->getNbEntries() - 1;
    EXPECT_EQ(menu->getCurrentIndex(), offered);
    EXPECT_STREQ(menu->getEntryText(offered), "29 (not offered)");
    // Compared as a decoded whole number, because 0.29 in single precision times 100 falls just
    // short of 29.
    EXPECT_EQ(calvento::DecodeWholeNumber(stored.value("Men2")), 29);
    EXPECT_EQ(stored.host.touchCount("Men2"), 0);

    stored.set("Men2", 0.02);
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    // With a valid index the extra entry disappears again and 3 entries are left.
    EXPECT_EQ(menu->getNbEntries(), offered);
    // 0.03 is the first index past the offered ones, 0.99 one far beyond them.
    for (double beyond : {0.03, 0.99})
    {
        stored.set("Men2", beyond);
        EXPECT_EQ(menu->getNbEntries(), offered + 1) << beyond;
        EXPECT_EQ(menu->getCurrentIndex(), offered) << beyond;
        EXPECT_EQ(calvento::DecodeWholeNumber(stored.value("Men2")),
                  calvento::DecodeWholeNumber(beyond))
            << beyond;
    }
}

TEST(EditorControls, APressTheHostTakesChangesNothingAndTheReleaseIsOfferedAgain)
{
    OpenEditor editor = ToolEditor();
    // The container now answers success, which means that the host has dealt with the press
    // itself.
    editor.container.takeEvents = true;
    editor.click(50, 90);
    EXPECT_EQ(editor.value("Par1"), 0.0);
    EXPECT_EQ(editor.host.touchCount("Par1"), 0);
    EXPECT_EQ(editor.container.offered, (std::vector<std::string>{"down Par1 0", "up Par1 0"}));
}

TEST(EditorControls, OnOffSwitchWithoutContainerTogglesOnReleaseInside)
{
    struct Case
    {
        double releaseX, releaseY;
        float expected;
        size_t valueReports;
    };
    // The switch covers its left and top borders but not the right and bottom ones: x runs from 40
    // up to but not including 60. A release outside still ends the edit, without a value report.
    const Case cases[] = {
        {50, 90, 1.0f, 1},   // inside
        {60, 90, 0.0f, 0},   // on the right border
        {50, 100, 0.0f, 0},  // on the bottom border
        {40, 80, 1.0f, 1},   // on the top-left corner
        {200, 300, 0.0f, 0}, // far outside
    };
    for (const Case& c : cases)
    {
        Listener listener;
        DemoGain_OnOffButtonVSTvect button(CRect(40, 80, 60, 100), &listener, 1, nullptr);
        CPoint press(50, 90);
        EXPECT_EQ(button.onMouseDown(press, CButtonState(kLButton)), kMouseEventHandled);
        CPoint release(c.releaseX, c.releaseY);
        EXPECT_EQ(button.onMouseUp(release, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_EQ(button.getValue(), c.expected);
        size_t reports = 0;
        for (const std::string& e : listener.events)
            reports += e.rfind("value", 0) == 0;
        EXPECT_EQ(reports, c.valueReports);
        EXPECT_EQ(listener.events.front(), "begin");
        EXPECT_EQ(listener.events.back(), "end") << "the edit ends in every case";
    }
}

TEST(EditorControls, RightPressTheHostDeclinesOpensTheMenuButNotTheSwitch)
{
    TestViewContainer container;
    Listener listener;
    DemoGain_OnOffButtonVSTvect button(CRect(40, 80, 60, 100), &listener, 1, nullptr);
    // Container and parameter name are both needed for the press to be offered. This container
    // declines by default, which leaves the decision to the switch.
    button.viewContainer = &container;
    button.paramID = "Par1";
    CPoint where(50, 90);
    EXPECT_EQ(button.onMouseDown(where, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_TRUE(listener.events.empty());
    // The 16 is the modifier bit of a right press; a plain left press is offered with 0.
    EXPECT_EQ(container.offered, (std::vector<std::string>{"down Par1 16"}));

    OpenEditor editor = ToolEditor();
    editor.container.window.pushMenuChoice(2);
    // Only a press is sent: the menu has its choice by the time the call returns, and its result
    // says that no release is wanted.
    CPoint menuPoint(400, 90);
    EXPECT_EQ(editor.view().onMouseDown(menuPoint, CButtonState(kRButton)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(static_cast<float>(editor.value("Men1")), 0.02f);
}

TEST(EditorControls, AModifierOnlyTheHostReportsReachesTheBase)
{
    TestViewContainer container;
    container.hostModifiers = AAX_eModifiers_Option;
    const AAX_CVSTGUIButtonState state =
        AAX_ConvertButtonState(CButtonState(kLButton | kShift), &container);
    // Shift comes from the button state and Option from the container. The merged result has to
    // appear in both forms, as AAX modifiers and as the kAlt flag for the control.
    EXPECT_EQ(state.modifiers, AAX_eModifiers_Shift | AAX_eModifiers_Option);
    EXPECT_EQ(state.buttons.getButtonState(), kLButton | kShift | kAlt);

    const AAX_CVSTGUIButtonState all =
        AAX_ConvertButtonState(CButtonState(kRButton | kShift | kControl | kAlt | kApple), nullptr);
    // 31 is 1 + 2 + 4 + 8 + 16: the four keys and the right button each set a bit of their own.
    // Without a container, the button state is the only source.
    EXPECT_EQ(all.modifiers, 31u);
}

TEST(EditorControls, KickButtonDraggedOutAndBackAndReleasedOutside)
{
    Listener listener;
    DemoGain_KickButtonVSTvect button(CRect(316, 240, 326, 250), &listener, 41, 0, nullptr,
                                      CPoint(0, 0));
    button.setMin(0);
    button.setMax(1);
    CPoint inside(320, 245);
    button.onMouseDown(inside, CButtonState(kLButton));
    EXPECT_EQ(button.getValue(), 1.0f);
    // Cleared before the move, so that the check below proves this move asked for a redraw; the
    // press may have set the flag already.
    button.setDirty(false);
    CPoint outside(330, 245);
    button.onMouseMoved(outside, CButtonState(kLButton));
    EXPECT_EQ(button.getValue(), 0.0f);
    EXPECT_TRUE(button.isDirty());
    button.setDirty(false);
    CPoint border(326, 250); // all four borders count as inside
    button.onMouseMoved(border, CButtonState(kLButton));
    EXPECT_EQ(button.getValue(), 1.0f);
    EXPECT_TRUE(button.isDirty());
    button.onMouseMoved(outside, CButtonState(kLButton));
    button.onMouseUp(outside, CButtonState(kLButton));
    // The press and the moves change the value between 0 and 1 without reporting it; the single
    // value report comes with the release.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "value 0.000000", "end"}))
        << "released outside: only the minimum is reported";
}

TEST(EditorControls, SwitchDrawsAnOutlineAndATickOnlyAboveHalf)
{
    DemoGain_OnOffButtonVSTvect button(CRect(40, 80, 60, 100), nullptr, 1, nullptr);
    // The operations must match in order as well as in content, so reordering the drawing calls
    // fails here even if the picture stays the same.
    const std::vector<DrawOp> outline = {
        DrawOp::setFrameColor(kEditorGrey),
        DrawOp::setFillColor(kEditorGrey),
        DrawOp::setLineWidth(3),
        DrawOp::setDrawMode(kAntiAliasing),
        DrawOp::drawRect(CRect(40, 80, 60, 100), kDrawStroked),
    };
    // 0.5 itself still counts as off; the tick needs a value above it, such as the 0.51 below.
    for (float value : {0.0f, 0.5f})
    {
        button.setValue(value);
        RecordingDrawContext context;
        button.draw(&context);
        EXPECT_EQ(context.ops(), outline) << value;
    }
    button.setValue(0.51f);
    RecordingDrawContext context;
    button.draw(&context);
    std::vector<DrawOp> ticked = outline;
    ticked.push_back(DrawOp::setFrameColor(kEditorBlue));
    ticked.push_back(DrawOp::setFillColor(kEditorBlue));
    // The tick keeps 4 units from the edges of the 20 by 20 box: it starts at left + 4 at
    // mid-height, drops to bottom - 4 in the middle, and rises to right - 4 and top + 4.
    ticked.push_back(DrawOp::moveTo(CPoint(44, 90)));
    ticked.push_back(DrawOp::lineTo(CPoint(50, 96)));
    ticked.push_back(DrawOp::lineTo(CPoint(56, 84)));
    EXPECT_EQ(context.ops(), ticked);
    // The pen rests where the last line ended.
    EXPECT_EQ(context.getPenPosition().x, 56);
}

TEST(EditorControls, NudgeButtonsDrawInBlueAndGreyWhilePressed)
{
    DemoGain_KickButtonVSTvect button(CRect(316, 240, 326, 250), nullptr, 41, 0, nullptr,
                                      CPoint(0, 0));
    button.setDirection(1);
    RecordingDrawContext released;
    button.draw(&released);
    // Fatal if there are fewer, because operations 0 to 3 are read by index.
    ASSERT_GE(released.ops().size(), 4u);
    EXPECT_EQ(released.ops()[0], DrawOp::setFrameColor(kEditorBlue));
    EXPECT_EQ(released.ops()[2], DrawOp::setLineWidth(2));
    EXPECT_EQ(released.ops()[3], DrawOp::setDrawMode(kAntiAliasing));
    // Value 1 stands for the pressed state, so no mouse event is needed to get the grey drawing.
    button.setValue(1.0f);
    RecordingDrawContext pressed;
    button.draw(&pressed);
    EXPECT_EQ(pressed.ops()[0], DrawOp::setFrameColor(kEditorGrey));
}
