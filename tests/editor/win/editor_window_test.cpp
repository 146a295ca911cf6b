// The editor in a real Windows window: a host window, the editor's child window in it, driven
// by window messages, its pixels read back from the window.

#include "platform/vstgui/ModuleResource.h"
#include "platform/vstgui/win/WicImage.h"
#include "platform/vstgui/win/Win32Frame.h"
#include "platform/vstgui/win/WindowPng.h"
#include "plugin/editor/LogoBitmap.h"
#include "plugin/protocol/ParameterIds.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/win/HostWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace calvento::test;
using VSTGUI::win::BgraImage;

namespace
{

// Frequencies are stored as a share of 192000 Hz: 1000 Hz is about 0.0052. Multiplying by the
// scale gives Hz again.
constexpr double kScale = 192000.0;

struct Rgb
{
    int red, green, blue;
    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The background grey is repeated as 59 in LogoFrameOverBackground, so the two have to change
// together.
const Rgb kDarkGrey{59, 59, 59};
const Rgb kGrey{183, 183, 183};
const Rgb kBlue{102, 153, 213};

Rgb At(const BgraImage& image, int x, int y)
{
    const uint32_t p = image.at(x, y);
    return Rgb{VSTGUI::win::redOf(p), VSTGUI::win::greenOf(p), VSTGUI::win::blueOf(p)};
}

// With one tool the window is 240 + 40 = 280 high. The 96000 offered here is more than half of
// 44100, so at that sample rate the limit is 22050 Hz.
std::string OneTool()
{
    return CapabilitiesAnswer({"Denoise"}, {3}, "2.1", "96000");
}

// The frame window of an open editor.
HWND FrameWindow(const OpenEditor& editor)
{
    return VSTGUI::win::frameWindow(editor.view());
}

BgraImage Capture(const OpenEditor& editor)
{
    BgraImage image;
    EXPECT_TRUE(VSTGUI::win::captureWindow(FrameWindow(editor), image));
    return image;
}

// The logo picture's frame (0 released, 1 pressed) laid over the dark grey background, as the
// window should show it at the logo's rectangle.
BgraImage LogoFrameOverBackground(int frame)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(VSTGUI::loadModuleResource(kLogoResourceId, bytes));
    BgraImage logo;
    EXPECT_TRUE(VSTGUI::win::decodePng(bytes.data(), bytes.size(), logo));
    EXPECT_EQ(logo.width, 80);
    EXPECT_EQ(logo.height, 72);
    BgraImage result;
    result.width = 80;
    result.height = 36;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const uint32_t p = logo.at(x, y + 36 * frame);
            // keep is the share of the background that shows through. The logo's colours are
            // already multiplied by alpha, so only the background is weighted: alpha 0 gives (59 *
            // 255 + 127) / 255 = 59, alpha 255 gives 127 / 255 = 0. Adding 127 rounds to the
            // nearest value, which matters because the tests allow no differing pixel.
            const int keep = 255 - VSTGUI::win::alphaOf(p);
            auto over = [keep](int premultiplied)
            { return static_cast<uint8_t>(premultiplied + (59 * keep + 127) / 255); };
            result.pixels.push_back(VSTGUI::win::bgraPixel(over(VSTGUI::win::redOf(p)),
                                                           over(VSTGUI::win::greenOf(p)),
                                                           over(VSTGUI::win::blueOf(p))));
        }
    return result;
}

// Pixels of the window's logo rectangle (440, 13, 520, 49) that differ from `expected`.
int LogoPixelsDiffering(const BgraImage& window, const BgraImage& expected)
{
    // The mask drops the top byte, so only the colours are compared.
    int differing = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 80; ++x)
            if ((window.at(440 + x, 13 + y) & 0xffffff) != (expected.at(x, y) & 0xffffff))
                ++differing;
    return differing;
}

// Pixels of the rectangle that are red as the status line's warning is.
int RedPixels(const BgraImage& image, int left, int top, int right, int bottom)
{
    // right and bottom lie outside the area. The narrow bounds leave out blended pixels at the
    // edges of letters, so the count is lower than the number of pixels the text touches.
    int red = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const Rgb c = At(image, x, y);
            if (c.red >= 230 && c.green <= 30 && c.blue <= 30)
                ++red;
        }
    return red;
}

// Sends each character straight to the edit window, where it is handled before the next one. The
// digits are expected to replace the text the field opened with: 15000 typed over 20000 commits
// 15000.
void TypeText(HWND edit, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(*c), 1);
}

// Gives each test its own host window. mHost belongs to the fixture, so an editor local to the
// test body is destroyed before the window it sits in. Without a window the test is skipped and
// its body does not run.
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHost = std::make_unique<HostWindow>();
        if (mHost->hwnd() == nullptr)
            GTEST_SKIP() << "no window can be made: run under an X display (xvfb-run)";
    }

    HostWindow& host() { return *mHost; }
    HWND hostWindow() { return mHost->hwnd(); }

    std::unique_ptr<HostWindow> mHost;
};

} // namespace

TEST_F(EditorWindow, IsAChildWindowOfTheHostsWindowAtTheFramesSize)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    HWND frame = FrameWindow(editor);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetParent(frame), hostWindow());
    // The style is checked as well because GetParent also returns the owner of a pop-up window.
    EXPECT_NE(GetWindowLongPtrA(frame, GWL_STYLE) & WS_CHILD, 0);
    RECT client;
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right - client.left, 540);
    EXPECT_EQ(client.bottom - client.top, 280); // one tool
    char className[64] = {};
    GetClassNameA(frame, className, sizeof className);
    EXPECT_STREQ(className, VSTGUI::win::Win32Frame::windowClassName());
}

TEST_F(EditorWindow, AClickOnAToolSwitchTogglesItsParameterAndTheBlueTick)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    HWND frame = FrameWindow(editor);
    BgraImage before = Capture(editor);
    EXPECT_EQ(At(before, 5, 5), kDarkGrey);
    // The switch covers (40, 80, 60, 100) with the right edge outside, so 40 and 59 are its outer
    // columns. Reading the tick's place before the click shows that the blue found later comes
    // from the click.
    EXPECT_EQ(At(before, 40, 90), kGrey) << "switch outline";
    EXPECT_EQ(At(before, 59, 90), kGrey) << "switch outline";
    EXPECT_EQ(At(before, 47, 93), kDarkGrey) << "no tick while off";

    Click(frame, 50, 90);
    EXPECT_EQ(editor.value("Par1"), 1.0);
    BgraImage on = Capture(editor);
    EXPECT_EQ(At(on, 47, 93), kBlue) << "tick, first stroke";
    EXPECT_EQ(At(on, 52, 91), kBlue) << "tick, second stroke";
    EXPECT_EQ(At(on, 40, 90), kGrey);
    EXPECT_EQ(At(on, 5, 5), kDarkGrey);

    Click(frame, 50, 90);
    EXPECT_EQ(editor.value("Par1"), 0.0);
    EXPECT_EQ(At(Capture(editor), 47, 93), kDarkGrey);
}

TEST_F(EditorWindow, ARightClickOnASwitchTheHostDeclinesChangesNothing)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    // The click is offered to the container first, which records it. Once declined, a right click
    // must not go on to toggle the switch, so value and pixel both stay as they were.
    Click(FrameWindow(editor), 50, 90, WM_RBUTTONDOWN);
    EXPECT_EQ(editor.value("Par1"), 0.0);
    ASSERT_FALSE(editor.container.offered.empty());
    EXPECT_EQ(editor.container.offered.front(), "down Par1 16"); // right button for the host
    EXPECT_EQ(At(Capture(editor), 47, 93), kDarkGrey);
}

TEST_F(EditorWindow, ChoosingAMenuEntrySetsTheToolsPreset)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    HWND frame = FrameWindow(editor);
    SetCursorPos(1200, 1000); // away from where the menu opens
    // The pop-up's own loop reads the keyboard: down to the second entry, Enter.
    PostMessageA(frame, WM_KEYDOWN, VK_DOWN, 0x00500001);
    PostMessageA(frame, WM_KEYDOWN, VK_DOWN, 0x00500001);
    PostMessageA(frame, WM_CHAR, '\r', 0x001c0001);
    Click(frame, 400, 90);
    EXPECT_NEAR(editor.value("Men1"), 0.01, 1e-6);
    EXPECT_TRUE(host().keys().empty()) << "the menu took the keys";
}

TEST_F(EditorWindow, TextTypedIntoAFrequencyFieldIsCommittedByEnterOrLeavingAndDroppedByEscape)
{
    struct Case
    {
        const char* name;
        int x, y;         // where the field is clicked
        const char* id;   // its parameter
        const char* text; // typed
        int ending;       // VK_RETURN, VK_ESCAPE, or 0: a click on the background
        double expectHz;
    };
    // One tool: the range row at 160; the limit is 22050 Hz (host at 44100 Hz).
    const Case cases[] = {
        {"Enter commits, clamped to the limit", 420, 170, calvento::kMaxFrequencyId, "100000",
         VK_RETURN, 22050},
        {"leaving commits", 420, 170, calvento::kMaxFrequencyId, "15000", 0, 15000},
        {"Escape keeps the old value", 270, 170, calvento::kMinFrequencyId, "5000", VK_ESCAPE,
         1000},
    };
    for (const Case& c : cases)
    {
        OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
        // 5000 Hz would be a valid lower edge in this band, so only Escape can be the reason that
        // it is not stored.
        editor.set(calvento::kMinFrequencyId, 1000 / kScale);
        editor.set(calvento::kMaxFrequencyId, 20000 / kScale);
        HWND frame = FrameWindow(editor);
        Click(frame, c.x, c.y);
        // The click opens a native Edit window inside the frame; each of the endings has to
        // destroy it again.
        HWND edit = ChildOfClass(frame, "Edit");
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(GetFocus(), edit) << c.name;
        TypeText(edit, c.text);
        // The point (200, 230) lies between the range row, whose fields end at 184, and the status
        // line, which starts at 238, so the click hits no control.
        if (c.ending != 0)
            SendMessageA(edit, WM_KEYDOWN, static_cast<WPARAM>(c.ending), 1);
        else
            Click(frame, 200, 230);
        PumpMessages();
        EXPECT_FALSE(IsWindow(edit)) << c.name;
        // A float near 0.115 moves in steps of about 7.5e-9, or 0.0014 Hz at this scale, so 0.01
        // leaves room for rounding but not for a wrong value.
        EXPECT_NEAR(static_cast<float>(editor.value(c.id)) * kScale, c.expectHz, 0.01) << c.name;
        EXPECT_TRUE(host().keys().empty()) << c.name;
    }
}

std::string EditText(HWND edit)
{
    wchar_t text[64] = {};
    const int length = GetWindowTextW(edit, text, 64);
    std::string narrow;
    for (int i = 0; i < length; ++i)
        narrow += static_cast<char>(text[i]);
    return narrow;
}

// An open field shows what its parameter holds, also after the host changed it, and leaving
// it untouched (Enter, another click, or the window closing) writes nothing back: not an old
// text, and not the rounded one it shows.
TEST_F(EditorWindow, AnOpenFieldFollowsTheParameterAndUntouchedTextIsNotWrittenBack)
{
    // Enter, a click on the background, and -1 for taking the container away, which closes the
    // window while the field is still open.
    for (int ending : {VK_RETURN, 0, -1})
    {
        auto editor = std::make_unique<OpenEditor>(OneTool(), 44100.0f, false, hostWindow());
        editor->set(calvento::kMinFrequencyId, 100 / kScale);
        editor->set(calvento::kMaxFrequencyId, 20000 / kScale);
        HWND frame = FrameWindow(*editor);
        Click(frame, 420, 170);
        HWND edit = ChildOfClass(frame, "Edit");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(EditText(edit), "20000");

        // The fraction makes a write-back visible: storing the 8000 shown would change the
        // parameter from 0.04166875 to about 0.04166667, far outside the tolerance of
        // EXPECT_FLOAT_EQ.
        const double hostHz = 8000.4;
        editor->set(calvento::kMaxFrequencyId, hostHz / kScale);
        EXPECT_EQ(EditText(edit), "8000") << "the open field follows the host";
        if (ending == VK_RETURN)
            SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        else if (ending == 0)
            Click(frame, 200, 230);
        else
            editor->gui->SetViewContainer(nullptr);
        PumpMessages();
        EXPECT_FLOAT_EQ(static_cast<float>(editor->value(calvento::kMaxFrequencyId)),
                        static_cast<float>(hostHz / kScale))
            << "ending " << ending;
    }
}

TEST_F(EditorWindow, AClickOnANudgeButtonMovesTheLowerBound)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    editor.set(calvento::kMinFrequencyId, 1000 / kScale);
    Click(FrameWindow(editor), 321, 165); // minUpButton (316, 160, 326, 170)
    EXPECT_NEAR(static_cast<float>(editor.value(calvento::kMinFrequencyId)) * kScale, 1020, 0.01);
}

TEST_F(EditorWindow, AKeyNoControlTakesReachesTheHostsWindow)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    HWND frame = FrameWindow(editor);
    // As the system queues a key press: the pump's TranslateMessage makes the characters.
    PostMessageA(frame, WM_KEYDOWN, 'Q', 0x00100001);
    // Pump before the release is posted, so that the WM_CHAR made from the press arrives ahead of
    // WM_KEYUP. 81 is the key Q, 113 the character q without Shift.
    PumpMessages();
    PostMessageA(frame, WM_KEYUP, 'Q', 0xc0100001);
    PumpMessages();
    EXPECT_EQ(host().keys(), (std::vector<std::string>{"keydown 81", "char 113", "keyup 81"}));
}

TEST_F(EditorWindow, AfterAFailedQueryTheWindowShowsTheLogoAndTheStatusInRed)
{
    OpenEditor editor("", 44100.0f, false, hostWindow());
    RECT client;
    GetClientRect(FrameWindow(editor), &client);
    EXPECT_EQ(client.right, 540);
    EXPECT_EQ(client.bottom, 240);
    BgraImage initial = Capture(editor);
    EXPECT_EQ(RedPixels(initial, 20, 198, 520, 222), 0) << "\"GUI Init\" is grey";

    editor.gui->TimerWakeup();
    BgraImage image = Capture(editor);
    EXPECT_EQ(At(image, 5, 5), kDarkGrey);
    EXPECT_EQ(At(image, 530, 230), kDarkGrey);
    EXPECT_GT(RedPixels(image, 20, 198, 520, 222), 20) << "red status text";
    EXPECT_EQ(RedPixels(image, 0, 0, 540, 190), 0);
    const BgraImage released = LogoFrameOverBackground(0);
    EXPECT_EQ(LogoPixelsDiffering(image, released), 0) << "the released frame";
    // The pressed frame has to differ clearly, which shows that the 0 above does not come from two
    // pictures that look alike.
    EXPECT_GT(LogoPixelsDiffering(image, LogoFrameOverBackground(1)), 100);
}

TEST_F(EditorWindow, TwoEditorsInTwoWindowsOneClosedTheOtherStillDrawsItsLogo)
{
    // Declared before second and so destroyed after it: the editor must leave its host window
    // before that window goes.
    HostWindow otherHost;
    ASSERT_NE(otherHost.hwnd(), nullptr);
    auto first = std::make_unique<OpenEditor>(OneTool(), 44100.0f, false, hostWindow());
    OpenEditor second(OneTool(), 44100.0f, false, otherHost.hwnd());
    const BgraImage released = LogoFrameOverBackground(0);
    EXPECT_EQ(LogoPixelsDiffering(Capture(*first), released), 0);
    EXPECT_EQ(LogoPixelsDiffering(Capture(second), released), 0);

    first.reset();
    // Marks the whole window for repainting, so that drawing after the first editor closed is
    // tested, not pixels left from before.
    InvalidateRect(FrameWindow(second), nullptr, FALSE);
    EXPECT_EQ(LogoPixelsDiffering(Capture(second), released), 0);
}

TEST_F(EditorWindow, TakingTheContainerAwayDestroysTheWindowAndUnregistersTheClass)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    HWND frame = FrameWindow(editor);
    WNDCLASSEXA info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr),
                                VSTGUI::win::Win32Frame::windowClassName(), &info));

    // A null container closes the editor's window. The handle fetched above is still needed to ask
    // whether that window exists.
    editor.gui->SetViewContainer(nullptr);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(GetWindow(hostWindow(), GW_CHILD), nullptr);
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr),
                                 VSTGUI::win::Win32Frame::windowClassName(), &info));
}

TEST_F(EditorWindow, OpeningAndClosingAHundredTimesLeaksNoGdiObjectsOrWindows)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    auto exercise = [&editor]
    {
        // Fetched anew in each round, because a handle from before Reopen would be stale.
        HWND frame = FrameWindow(editor);
        UpdateWindow(frame);
        Click(frame, 420, 170); // opens text editing in the upper field
        SendMessageA(ChildOfClass(frame, "Edit"), WM_KEYDOWN, VK_ESCAPE, 1);
        PumpMessages();
    };
    // The first round makes what stays for the process (the shared logo, system brushes).
    exercise();
    editor.Reopen();
    exercise();
    // Everything made once is counted in this baseline. One object left behind per round would
    // raise the count by 100, and the exact comparison notices even a single one.
    const int gdiObjects = GdiObjectCount();
    const int windows = WindowCount();
    for (int i = 0; i < 100; ++i)
    {
        editor.Reopen();
        exercise();
    }
    EXPECT_EQ(GdiObjectCount(), gdiObjects);
    EXPECT_EQ(WindowCount(), windows);
}

TEST_F(EditorWindow, WritesThePictureOfTheWindowAsPng)
{
    OpenEditor editor(OneTool(), 44100.0f, false, hostWindow());
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "calvento_window_test.png";
    ASSERT_TRUE(VSTGUI::writeWindowPng(editor.view(), path.c_str()));

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    // An int, because EOF has to stay distinct from the byte 0xff.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    // Removed before the contents are checked, so a failing check leaves no file behind.
    std::remove(path.c_str());

    BgraImage written;
    ASSERT_TRUE(VSTGUI::win::decodePng(bytes.data(), bytes.size(), written));
    const BgraImage shown = Capture(editor);
    ASSERT_EQ(written.width, 540);
    ASSERT_EQ(written.height, 280);
    EXPECT_EQ(At(written, 5, 5), kDarkGrey);
    EXPECT_EQ(written.pixels, shown.pixels);
}

// Needs no fixture, and so no display. The container still learns the size of 540 by 280, but
// there is no window to capture, so writeWindowPng returns false.
TEST(EditorWindowWithoutNativeWindow, AnOffscreenWindowStillGetsNoNativeWindow)
{
    OpenEditor editor(OneTool());
    EXPECT_EQ(FrameWindow(editor), nullptr);
    EXPECT_FALSE(VSTGUI::writeWindowPng(editor.view(), "unused.png"));
    EXPECT_EQ(editor.container.window.size(), VSTGUI::CRect(0, 0, 540, 280));
}
