/*
 * Checks what the editor builds from a companion's capabilities answer: window size, views,
 * parameters, frequency limit, logo and status line. Most tests open an editor on a prepared
 * answer through OpenEditor and read its views, controls and parameters back. The expected
 * positions grow with the number of tools: a window with n tools is 240 + 40n high, so a change of
 * row height touches several tests. The status texts are checked through ChooseStatusLine alone
 * and again on the label that TimerWakeup updates.
 */
#include "plugin/editor/DemoGain_KickButtonVSTvect.h"
#include "plugin/editor/DemoGain_MenuVST.h"
#include "plugin/editor/DemoGain_OnOffButtonVSTvect.h"
#include "plugin/editor/EditorPalette.h"
#include "plugin/editor/LogoBitmap.h"
#include "plugin/editor/StatusLine.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace VSTGUI;
using calvento::test::CapabilitiesAnswer;
using calvento::test::OpenEditor;

namespace
{

// Gives a view's class under a name that does not depend on the compiler, by searching for known
// names inside the decorated typeid name. A class outside the list comes back under its raw name,
// so a comparison with an expected order fails visibly.
std::string Kind(CView* view)
{
    std::string name = typeid(*view).name();
    // The order matters: DemoGain_KickButtonVST is the beginning of DemoGain_KickButtonVSTvect, so
    // the longer name has to be tried first or it would never be reported.
    for (const char* known :
         {"DemoGain_OnOffButtonVSTvect", "DemoGain_KickButtonVSTvect", "DemoGain_KickButtonVST",
          "DemoGain_MenuVST", "CTextLabel", "CTextEdit"})
        if (name.find(known) != std::string::npos)
            return known;
    return name;
}

// Compares edge by edge with EXPECT, so a wrong rectangle reports each edge that is off and the
// test goes on.
void ExpectRect(const CRect& actual, const CRect& expected, const char* what)
{
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

} // namespace

TEST(EditorLayout, WithoutCompanionTheWindowHasTitleLogoAndStatusOnly)
{
    OpenEditor editor("");
    AAX_Point size;
    ASSERT_EQ(editor.gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 540);
    EXPECT_EQ(size.vert, 240);
    // ASSERT, because the next lines index the first two views.
    ASSERT_EQ(editor.views().size(), 3u);
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(editor.views()[0])->getText(), "Calvento DX (ver.)");
    ExpectRect(editor.views()[1]->getViewSize(), CRect(440, 13, 520, 49), "logo");
    ExpectRect(editor.statusLine()->getViewSize(), CRect(20, 198, 520, 222), "status");
    EXPECT_EQ(editor.view().getBackgroundColor(), kEditorDarkGrey);
    EXPECT_EQ(editor.value(calvento::kToolCountId), 0.0);
    EXPECT_FALSE(editor.view().Capabilities().queryOk);
    EXPECT_EQ(editor.view().Capabilities().status, calvento::kStatusEditorQueryFailed);
}

// The preset counts 2, 0 and 5 give two menus of different length and one row without a menu.
TEST(EditorLayout, ThreeToolsWithTwoNoneAndFivePresets)
{
    OpenEditor editor(CapabilitiesAnswer({"DC", "Gain", "Fade"}, {2, 0, 5}, "2.1", "20000"));
    AAX_Point size;
    editor.gui->GetViewSize(&size);
    EXPECT_EQ(size.vert, 360);
    // The tool count is stored in hundredths, so 3 tools are 0.03.
    EXPECT_FLOAT_EQ(static_cast<float>(editor.value(calvento::kToolCountId)), 0.03f);

    // The first three views are there without tools too; then come switch, name and menu for each
    // tool, then the range row. The second tool has no menu, so its name is followed directly by
    // the third switch. Indices used below, such as 4 for the name DC, depend on this order.
    const std::vector<std::string> order = {"CTextLabel",
                                            "DemoGain_KickButtonVST",
                                            "CTextLabel",
                                            "DemoGain_OnOffButtonVSTvect",
                                            "CTextLabel",
                                            "DemoGain_MenuVST",
                                            "DemoGain_OnOffButtonVSTvect",
                                            "CTextLabel",
                                            "DemoGain_OnOffButtonVSTvect",
                                            "CTextLabel",
                                            "DemoGain_MenuVST",
                                            "DemoGain_OnOffButtonVSTvect",
                                            "CTextLabel",
                                            "CTextEdit",
                                            "DemoGain_KickButtonVSTvect",
                                            "DemoGain_KickButtonVSTvect",
                                            "CTextLabel",
                                            "CTextEdit",
                                            "DemoGain_KickButtonVSTvect",
                                            "DemoGain_KickButtonVSTvect"};
    std::vector<std::string> kinds;
    for (CView* v : editor.views())
        kinds.push_back(Kind(v));
    EXPECT_EQ(kinds, order);

    // Tool n has its switch under tag n and its menu under 20 + n, 40 pixels lower per row: switch
    // 3 starts at 80 + 2 * 40 = 160, menu 23 at 78 + 2 * 40 = 158. The range row, tags 41 to 47,
    // follows the tools, its switch at 120 + 3 * 40 = 240. Tag 48 is the logo, which keeps the
    // rectangle it has without tools.
    struct Expected
    {
        int tag;
        CRect rect;
    };
    const Expected controls[] = {
        {1, CRect(40, 80, 60, 100)},     {2, CRect(40, 120, 60, 140)},
        {3, CRect(40, 160, 60, 180)},    {21, CRect(300, 78, 500, 102)},
        {23, CRect(300, 158, 500, 182)}, {47, CRect(40, 240, 60, 260)},
        {45, CRect(240, 238, 310, 262)}, {41, CRect(316, 240, 326, 250)},
        {42, CRect(316, 254, 326, 264)}, {46, CRect(386, 236, 456, 264)},
        {43, CRect(462, 240, 472, 250)}, {44, CRect(462, 254, 472, 264)},
        {48, CRect(440, 13, 520, 49)},
    };
    for (const Expected& c : controls)
    {
        ASSERT_NE(editor.control(c.tag), nullptr) << c.tag;
        ExpectRect(editor.control(c.tag)->getViewSize(), c.rect, std::to_string(c.tag).c_str());
    }
    EXPECT_EQ(editor.control(22), nullptr) << "a tool without presets has no menu";
    EXPECT_EQ(dynamic_cast<COptionMenu*>(editor.control(21))->getNbEntries(), 2);
    EXPECT_EQ(dynamic_cast<COptionMenu*>(editor.control(23))->getNbEntries(), 5);
    EXPECT_STREQ(dynamic_cast<COptionMenu*>(editor.control(23))->getEntryText(4), "Fade-p4");
    // 198 + 3 * 40 = 318, which leaves the same 18 pixels below the line as in a window without
    // tools.
    ExpectRect(editor.statusLine()->getViewSize(), CRect(20, 318, 520, 342), "status");
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(editor.views()[4])->getText(), "DC");
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(editor.views()[0])->getText(), "Calvento DX (ver.2.1)");

    // Every label, menu and field: Arial 18 with its colour, alignment and clear boxes.
    for (CView* v : editor.views())
    {
        // The cast gives null for views that are not text displays, which have no font to check.
        auto* display = dynamic_cast<CParamDisplay*>(v);
        if (display == nullptr)
            continue;
        EXPECT_EQ(display->getFont(), EditorFont());
        EXPECT_EQ(display->getBackColor(), kEditorTransparent);
        EXPECT_EQ(display->getFrameColor(), kEditorTransparent);
        const std::string kind = Kind(v);
        // Labels are the last case of both chains: grey and left-aligned. The status line passes
        // as one of them because no timer call has coloured it yet.
        const CColor colour = kind == "DemoGain_MenuVST" ? kEditorGreen
                              : kind == "CTextEdit"      ? kEditorBlue
                                                         : kEditorGrey;
        const CHoriTxtAlign align = kind == "DemoGain_MenuVST" ? kCenterText
                                    : kind == "CTextEdit"      ? kRightText
                                                               : kLeftText;
        EXPECT_EQ(display->getFontColor(), colour) << kind;
        EXPECT_EQ(display->getHoriAlign(), align) << kind;
    }
    // Host-first controls carry the container and their identifiers.
    auto* switch1 = dynamic_cast<DemoGain_OnOffButtonVSTvect*>(editor.control(1));
    // The identifiers count tools from 1: Par1 belongs to switch 1, Men3 to the menu with tag 23.
    EXPECT_STREQ(switch1->paramID, "Par1");
    EXPECT_EQ(switch1->viewContainer, &editor.container);
    EXPECT_STREQ(dynamic_cast<DemoGain_MenuVST*>(editor.control(23))->paramID, "Men3");
    EXPECT_STREQ(dynamic_cast<DemoGain_KickButtonVST*>(editor.control(42))->paramID, "minkm");
    EXPECT_EQ(dynamic_cast<DemoGain_KickButtonVSTvect*>(editor.control(43))->getDirection(), 1);
    EXPECT_EQ(dynamic_cast<DemoGain_KickButtonVSTvect*>(editor.control(44))->getDirection(), 0);
}

TEST(EditorLayout, TwentyToolsAndTheLongestVersion)
{
    std::vector<std::string> tools;
    for (int i = 1; i <= 20; ++i)
        tools.push_back("T" + std::to_string(i));
    const std::string version(19, '9');
    OpenEditor editor(CapabilitiesAnswer(tools, std::vector<int>(20, 1), version, "20000"));
    AAX_Point size;
    editor.gui->GetViewSize(&size);
    EXPECT_EQ(size.vert, 1040);
    ExpectRect(editor.statusLine()->getViewSize(), CRect(20, 998, 520, 1022), "status");
    const std::string title = dynamic_cast<CTextLabel*>(editor.views()[0])->getText();
    EXPECT_EQ(title, "Calvento DX (ver." + version + ")");
    // 17 characters before the version, 19 digits and the closing bracket make 37, so nothing was
    // cut off.
    EXPECT_EQ(title.size(), 37u);
}

// The limit is the smaller of the companion's range and half the host's sample rate. It acts
// twice: as the default of the upper edge, and as a ceiling on a stored edge when the window opens
// again.
TEST(EditorLayout, RangeLimitBecomesTheDefaultAndBoundsTheKeptUpperEdgeAtEveryBuild)
{
    struct Case
    {
        const char* name;
        double storedHz;   // "maxfr" before the window opens again; 0 leaves the new instance's
        double expectHz;   // "maxfr" after it opened
        const char* shown; // the upper field's text
    };
    // Host at 44100 Hz, companion offering 30000 Hz: the limit is 22050 Hz.
    const Case cases[] = {
        {"a new instance takes the limit", 0, 22050, "22050"},
        {"a band the user set is kept", 8000, 8000, "8000"},
        {"an edge above the limit comes down to it", 30000, 22050, "22050"},
        {"an edge at the limit stays", 22050, 22050, "22050"},
    };
    const double limit = 22050.0 / 192000.0;
    for (const Case& c : cases)
    {
        OpenEditor editor(CapabilitiesAnswer({"A"}, {1}, "1", "30000"), 44100.0f);
        double byDefault = 0;
        editor.parameters->GetParameterDefaultNormalizedValue(calvento::kMaxFrequencyId,
                                                              &byDefault);
        EXPECT_FLOAT_EQ(static_cast<float>(byDefault), limit) << c.name;
        // 30000 Hz has to come back as 22050, while 8000 Hz lies below the limit and must not be
        // raised to the default.
        if (c.storedHz > 0)
        {
            editor.set(calvento::kMaxFrequencyId, c.storedHz / 192000.0);
            editor.Reopen();
        }
        EXPECT_FLOAT_EQ(static_cast<float>(editor.value(calvento::kMaxFrequencyId)),
                        static_cast<float>(c.expectHz / 192000.0))
            << c.name;
        EXPECT_STREQ(dynamic_cast<CTextEdit*>(editor.control(46))->getText(), c.shown) << c.name;
    }
}

// A range limit that leaves no room for the narrowest band (0 to 20 Hz) would make every
// band empty: the editor takes half the host's sample rate as the limit instead.
TEST(EditorLayout, RangeLimitWithoutRoomForABandIsHalfTheSampleRate)
{
    // NaN is the awkward one here: every ordered comparison with it is false, so a plain test for
    // "less than 20" would let it through.
    for (const char* rangeMax : {"0", "-5", "nan", "19.9", "abc"})
    {
        OpenEditor editor(CapabilitiesAnswer({"A"}, {1}, "1", rangeMax), 44100.0f);
        EXPECT_EQ(editor.view().Capabilities().rangeMax, 22050.0f) << rangeMax;
        EXPECT_FLOAT_EQ(static_cast<float>(editor.value(calvento::kMaxFrequencyId)),
                        static_cast<float>(22050.0 / 192000.0))
            << rangeMax;
        dynamic_cast<CTextEdit*>(editor.control(46))->commitText("5000");
        EXPECT_FLOAT_EQ(static_cast<float>(editor.value(calvento::kMaxFrequencyId)),
                        static_cast<float>(5000.0 / 192000.0))
            << rangeMax;
    }
    // The bound is inclusive: 19.9 is refused above, while 20 is taken as it stands although half
    // the sample rate is far higher.
    OpenEditor narrow(CapabilitiesAnswer({"A"}, {1}, "1", "20"), 44100.0f);
    EXPECT_EQ(narrow.view().Capabilities().rangeMax, 20.0f) << "20 Hz holds the narrowest band";
}

// The view count is the same as after a failed query, so queryOk and the status are what tell the
// two apart.
TEST(EditorLayout, NoToolsMeansNoRowsButAStatusOfSuccess)
{
    OpenEditor editor("{\"version\":\"3\",\"tools\":[],\"presets\":[[]],\"rangeMax\":20000}");
    EXPECT_EQ(editor.views().size(), 3u);
    EXPECT_TRUE(editor.view().Capabilities().queryOk);
    EXPECT_EQ(editor.view().Capabilities().status, calvento::kStatusQueryRunning);
}

// Both editors must point at one and the same bitmap, not at equal copies, and it must outlast the
// editor closed first. The unique_ptr lets that editor go in the middle of the test.
TEST(EditorLogo, TwoEditorsShareOneBitmapAndClosingOneKeepsItForTheOther)
{
    const std::string answer = CapabilitiesAnswer({"A"}, {1}, "1", "20000");
    auto first = std::make_unique<OpenEditor>(answer);
    OpenEditor second(answer);
    CBitmap* logo = SharedLogoBitmap();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getWidth(), 80);
    // Two pictures of 36 rows, one above the other, make up the 72.
    EXPECT_EQ(logo->getHeight(), 72);
    EXPECT_EQ(first->control(48)->getBackground(), logo);
    EXPECT_EQ(second.control(48)->getBackground(), logo);
    first.reset();
    EXPECT_EQ(SharedLogoBitmap(), logo);
    EXPECT_EQ(second.control(48)->getBackground(), logo);
    EXPECT_EQ(logo->getWidth(), 80);
    EXPECT_EQ(dynamic_cast<CKickButton*>(second.control(48))->getHeightOfOneImage(), 36);
}

// A failed query gives the same text with comm 0 and comm 5. While the link status is
// kStatusQueryRunning, comm decides: 5 still gives the neutral line, 20 the warning. An unknown
// link code is shown with its number.
TEST(EditorStatus, LineFollowsLinkStatusAndComm)
{
    struct Case
    {
        int link;
        int comm;
        const char* text;
        CColor colour;
    };
    const Case cases[] = {
        {calvento::kStatusQueryRunning, 0, "---", kEditorGrey},
        {calvento::kStatusQueryRunning, 5, "---", kEditorGrey},
        {calvento::kStatusQueryRunning, 20, "Please open Calvento DX app.", kEditorRed},
        {calvento::kStatusCompanionNotRunning, 0, "Please open Calvento DX app.", kEditorRed},
        {calvento::kStatusEditorQueryFailed, 0, "Calvento DX app not installed?", kEditorRed},
        {calvento::kStatusEditorQueryFailed, 5, "Calvento DX app not installed?", kEditorRed},
        {35, 0, "Unknown error code (35)", kEditorGrey},
    };
    for (const Case& c : cases)
    {
        const StatusLine line = ChooseStatusLine(c.link, c.comm);
        EXPECT_EQ(line.text, c.text) << c.link << " " << c.comm;
        EXPECT_EQ(line.colour, c.colour) << c.link << " " << c.comm;
    }
}

// A status set between timer calls has to wait. At the next call 0.20 acts like comm 20 in the
// table above, and 0.05 like comm 5, which must take back the colour as well as the text.
TEST(EditorStatus, GuiInitUntilTheFirstTimerCallThenComm)
{
    OpenEditor editor(CapabilitiesAnswer({"A"}, {1}, "1", "20000"));
    EXPECT_STREQ(editor.statusLine()->getText(), "GUI Init");
    editor.set(calvento::kStatusId, 0.20);
    EXPECT_STREQ(editor.statusLine()->getText(), "GUI Init") << "only the timer updates it";
    editor.gui->TimerWakeup();
    EXPECT_STREQ(editor.statusLine()->getText(), "Please open Calvento DX app.");
    EXPECT_EQ(editor.statusLine()->getFontColor(), kEditorRed);
    editor.set(calvento::kStatusId, 0.05);
    editor.gui->TimerWakeup();
    EXPECT_STREQ(editor.statusLine()->getText(), "---");
    EXPECT_EQ(editor.statusLine()->getFontColor(), kEditorGrey);
}

// The status parameter is left alone here, so the query result alone decides the text.
TEST(EditorStatus, FailedQueryShowsNotInstalledWhateverComm)
{
    OpenEditor editor("");
    editor.gui->TimerWakeup();
    EXPECT_STREQ(editor.statusLine()->getText(), "Calvento DX app not installed?");
    EXPECT_EQ(editor.statusLine()->getFontColor(), kEditorRed);
}
