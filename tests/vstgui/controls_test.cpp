/*
 * Exercises the controls one by one: value limits and edit nesting, the two kinds of button, the
 * menu and the text field. Most tests put a control into a frame with an offscreen window, send it
 * mouse events directly and then compare three things: its value, the texts its listener heard and
 * what the window recorded. Drawing is checked through a context that records operations, so no
 * fonts or pixels are involved. Menu choices are queued in the window before the press that opens
 * the menu.
 */
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"
#include "platform/vstgui/recording/RecordingDrawContext.h"
#include "tests/vstgui/ControlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VSTGUI;

namespace
{

using Texts = std::vector<std::string>;

// A frame in an offscreen window, with one control added; the frame owns the control.
template <typename Control> struct OneControl
{
    // The arguments go to the control's constructor unchanged. Tests pass a null listener there
    // and set events afterwards, because events belongs to the object still being built.
    template <typename... Args> explicit OneControl(Args&&... args)
    {
        control = new Control(std::forward<Args>(args)...);
        frame.addView(control);
        // Redraws caused by the setup are dropped, so tests count only those they cause
        // themselves.
        window.clearInvalidRects();
    }

    // The three mouse helpers call the control itself and not the frame, so points outside the
    // control reach it too.
    CMouseEventResult down(CCoord x, CCoord y, int32 buttons = kLButton)
    {
        CPoint p(x, y);
        return control->onMouseDown(p, buttons);
    }
    CMouseEventResult moved(CCoord x, CCoord y, int32 buttons = kLButton)
    {
        CPoint p(x, y);
        return control->onMouseMoved(p, buttons);
    }
    CMouseEventResult up(CCoord x, CCoord y, int32 buttons = kLButton)
    {
        CPoint p(x, y);
        return control->onMouseUp(p, buttons);
    }

    // The order of these members matters. The frame is destroyed first and may still need the
    // window and the listener, so both must be declared before it.
    OffscreenWindow window;
    ControlEvents events;
    CFrame frame{CRect(0, 0, 540, 240), &window, nullptr};
    Control* control = nullptr;
};

const CRect kNudge(316, 120, 326, 130);
const CRect kSwitch(40, 80, 60, 100);

} // namespace

TEST(CControl, ValueIsClampedAndEditsNest)
{
    ControlEvents events;
    CControl control(CRect(0, 0, 10, 10), &events, 9);
    control.setMin(-1);
    control.setMax(2);
    control.setValue(5);
    EXPECT_EQ(control.getValue(), 2);
    control.setValue(-3);
    EXPECT_EQ(control.getValue(), -1);

    // Two begins and three ends: only the outermost pair is reported, and the surplus end is
    // ignored. The report in between carries -1, the value left by the clamping above.
    control.beginEdit();
    control.beginEdit();
    EXPECT_TRUE(control.isEditing());
    control.endEdit();
    control.valueChanged();
    control.endEdit();
    control.endEdit();
    EXPECT_FALSE(control.isEditing());
    EXPECT_EQ(events.heard, (Texts{"begin 9", "value 9 -1", "end 9"}));
}

TEST(CControl, DirtyUntilTheValueIsDrawn)
{
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_FALSE(control.isDirty());
    // A changed value marks the control dirty, and drawing clears the mark. It can also be set by
    // hand without a change of value.
    control.setValue(1);
    EXPECT_TRUE(control.isDirty());
    RecordingDrawContext context;
    control.draw(&context);
    EXPECT_FALSE(control.isDirty());
    control.setDirty();
    EXPECT_TRUE(control.isDirty());
}

TEST(CKickButton, DragOutAndBackFollowsThePointerWithARedrawEachTime)
{
    OneControl<CKickButton> b(kNudge, nullptr, 41, 0, nullptr);
    b.control->setListener(&b.events);
    EXPECT_EQ(b.down(320, 125), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 1);
    EXPECT_EQ(b.moved(400, 125), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 0);
    // All four borders count as inside.
    EXPECT_EQ(b.moved(326, 130), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 1);
    // One redraw each for the press, for leaving and for coming back. The listener hears only the
    // begin, since values are reported on release.
    EXPECT_EQ(b.window.invalidRects(), (std::vector<CRect>{kNudge, kNudge, kNudge}));
    EXPECT_EQ(b.events.heard, Texts{"begin 41"});
}

TEST(CKickButton, ReleaseInsideReportsMaximumThenMinimum)
{
    OneControl<CKickButton> b(kNudge, nullptr, 43, 0, nullptr);
    b.control->setListener(&b.events);
    b.down(316, 120);
    EXPECT_EQ(b.up(316, 120), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 0);
    EXPECT_FALSE(b.control->isEditing());
    // The maximum and the minimum come within one edit, so the listener gets a full pulse although
    // the button ends at 0.
    EXPECT_EQ(b.events.heard, (Texts{"begin 43", "value 43 1", "value 43 0", "end 43"}));
}

TEST(CKickButton, ReleaseAfterDraggingOutReportsOnlyTheMinimum)
{
    OneControl<CKickButton> b(kNudge, nullptr, 42, 0, nullptr);
    b.control->setListener(&b.events);
    b.down(320, 125);
    // 327 is one past the right border at 326, which itself still counts as inside.
    b.moved(327, 125);
    b.up(327, 125);
    EXPECT_EQ(b.events.heard, (Texts{"begin 42", "value 42 0", "end 42"}));
}

TEST(CKickButton, OtherButtonsAndStrayEventsAreNotTaken)
{
    OneControl<CKickButton> b(kNudge, nullptr, 41, 0, nullptr);
    b.control->setListener(&b.events);
    // A right press starts no edit, so the move that follows is declined. A release without a
    // press is answered as handled but changes and reports nothing.
    EXPECT_EQ(b.down(320, 125, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(b.moved(320, 125), kMouseEventNotHandled);
    EXPECT_EQ(b.up(320, 125), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 0);
    EXPECT_TRUE(b.events.heard.empty());
}

TEST(CKickButton, DrawsTheUpperFrameReleasedAndTheLowerPressed)
{
    // The empty bitmap serves only as an identity to compare in the recorded operations.
    auto* logo = new CBitmap(nullptr, 0);
    OneControl<CKickButton> b(CRect(440, 13, 520, 49), nullptr, 48, 36, logo, CPoint(0, 0));
    logo->forget();
    RecordingDrawContext context;
    b.control->draw(&context);
    b.down(450, 20);
    b.control->draw(&context);
    // Both draws use the same rectangle. Only the offset into the bitmap differs: 0 when released
    // and 36, the height of one frame, when pressed.
    EXPECT_EQ(
        context.ops(),
        (std::vector<DrawOp>{DrawOp::drawBitmap(logo, CRect(440, 13, 520, 49), CPoint(0, 0)),
                             DrawOp::drawBitmap(logo, CRect(440, 13, 520, 49), CPoint(0, 36))}));
}

TEST(COnOffButton, TogglesOnReleaseInsideOnly)
{
    struct Case
    {
        CCoord x, y;
        float after;
    };
    // Here the right and bottom borders are outside, unlike CKickButton, where they are inside.
    // With kSwitch, x = 59 toggles and x = 60 does not.
    const Case cases[] = {
        {40, 80, 1},  // left and top borders are inside
        {59, 99, 1},  // last pixel
        {60, 90, 0},  // right border
        {50, 100, 0}, // bottom border
        {10, 10, 0},  // well outside
    };
    for (const Case& c : cases)
    {
        OneControl<COnOffButton> b(kSwitch, nullptr, 3);
        b.control->setListener(&b.events);
        EXPECT_EQ(b.down(45, 85), kMouseEventHandled);
        EXPECT_EQ(b.moved(c.x, c.y), kMouseEventHandled);
        // Moving never changes the value of this button; the release decides.
        EXPECT_EQ(b.control->getValue(), 0);
        EXPECT_EQ(b.up(c.x, c.y), kMouseEventHandled);
        EXPECT_EQ(b.control->getValue(), c.after) << c.x << "," << c.y;
        // A release outside still closes the edit but reports no value and asks for no redraw.
        const Texts expected =
            c.after > 0 ? Texts{"begin 3", "value 3 1", "end 3"} : Texts{"begin 3", "end 3"};
        EXPECT_EQ(b.events.heard, expected) << c.x << "," << c.y;
        EXPECT_EQ(b.window.invalidRects().size(), c.after > 0 ? 1u : 0u);
        EXPECT_FALSE(b.control->isEditing());
    }
}

TEST(COnOffButton, TogglesBackToTheMinimumAndIgnoresOtherPresses)
{
    OneControl<COnOffButton> b(kSwitch, nullptr, 47);
    b.control->setListener(&b.events);
    // Setting the value from code is silent: the listener has still heard nothing four lines on.
    b.control->setValue(1);
    EXPECT_EQ(b.down(45, 85, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(b.up(45, 85, kRButton), kMouseEventHandled);
    EXPECT_EQ(b.control->getValue(), 1);
    EXPECT_TRUE(b.events.heard.empty());

    b.down(45, 85);
    b.up(45, 85);
    EXPECT_EQ(b.control->getValue(), 0);
    EXPECT_EQ(b.events.heard, (Texts{"begin 47", "value 47 0", "end 47"}));
}

TEST(COptionMenu, EntriesAndIndices)
{
    COptionMenu menu(CRect(300, 78, 500, 102), nullptr, 21);
    EXPECT_EQ(menu.addEntry("Soft"), 0);
    EXPECT_EQ(menu.addEntry("Hard", 1), 1);
    // An index in use pushes later entries down, so Hard moves from 1 to 2. An index past the end
    // appends, so 7 gives 3.
    EXPECT_EQ(menu.addEntry("Mid", 1), 1);
    EXPECT_EQ(menu.addEntry("Last", 7), 3);
    EXPECT_EQ(menu.getNbEntries(), 4);
    EXPECT_STREQ(menu.getEntryText(1), "Mid");
    EXPECT_STREQ(menu.getEntryText(2), "Hard");
    EXPECT_STREQ(menu.getEntryText(4), "");
    EXPECT_EQ(menu.getMin(), 0);
    EXPECT_EQ(menu.getMax(), 3);

    // The cases run in order on one menu. -1 and 4 are out of range and leave the 2 from the first
    // case in place, while 1.7 is cut to 1.
    const struct
    {
        float set;
        float after;
    } cases[] = {{2, 2}, {-1, 2}, {4, 2}, {3, 3}, {0, 0}, {1.7f, 1}};
    for (const auto& c : cases)
    {
        menu.setValue(c.set);
        EXPECT_EQ(menu.getValue(), c.after) << c.set;
    }
}

TEST(COptionMenu, OpensOnLeftRightOrAppleAndReportsTheChoice)
{
    for (int32 buttons : {int32(kLButton), int32(kRButton), int32(kApple)})
    {
        OneControl<COptionMenu> m(CRect(300, 78, 500, 102), nullptr, 22);
        m.control->setListener(&m.events);
        m.control->addEntry("A");
        m.control->addEntry("B");
        m.control->addEntry("C");
        // The menu runs inside the press, so the choice must be queued beforehand. The result is
        // complete when down returns, which is why no move or release is wanted.
        m.window.pushMenuChoice(2);
        EXPECT_EQ(m.down(310, 80, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(m.control->getValue(), 2);
        EXPECT_EQ(m.events.heard, (Texts{"begin 22", "value 22 2", "end 22"}));
        EXPECT_EQ(m.window.openedMenuTags(), std::vector<int32>{22});
    }
}

TEST(COptionMenu, DismissedOrImpossibleChoicesChangeNothing)
{
    OneControl<COptionMenu> m(CRect(300, 78, 500, 102), nullptr, 23);
    m.control->setListener(&m.events);
    m.control->addEntry("A");
    m.control->addEntry("B");
    // The first press gets 5, which is no entry of a two-entry menu. The second finds no choice
    // queued and counts as dismissed. The shift press opens no menu, so two openings are recorded.
    m.window.pushMenuChoice(5);
    EXPECT_EQ(m.down(310, 80), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(m.down(310, 80), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(m.down(310, 80, kShift), kMouseEventNotHandled);
    EXPECT_EQ(m.moved(310, 80), kMouseEventNotImplemented);
    EXPECT_EQ(m.up(310, 80), kMouseEventNotImplemented);
    EXPECT_EQ(m.control->getValue(), 0);
    EXPECT_TRUE(m.events.heard.empty());
    EXPECT_EQ(m.window.openedMenuTags().size(), 2u);
}

TEST(COptionMenu, DrawsTheCurrentEntry)
{
    COptionMenu menu(CRect(300, 78, 500, 102), nullptr, 21);
    menu.setFont(CFontDesc("Arial", 18));
    menu.setFontColor(CColor(155, 223, 17, 255));
    menu.setBackColor(kTransparentCColor);
    menu.setFrameColor(kTransparentCColor);
    menu.addEntry("A");
    menu.addEntry("B");
    menu.setValue(1);
    RecordingDrawContext context;
    menu.draw(&context);
    // The transparent background and frame leave no operations, so the list holds just the font,
    // its colour and the text.
    EXPECT_EQ(context.ops(), (std::vector<DrawOp>{
                                 DrawOp::setFont(CFontDesc("Arial", 18)),
                                 DrawOp::setFontColor(CColor(155, 223, 17, 255)),
                                 DrawOp::drawString("B", CRect(300, 78, 500, 102), kCenterText)}));
}

TEST(CTextEdit, CommitReportsTheNewText)
{
    OneControl<CTextEdit> f(CRect(240, 118, 310, 142), nullptr, 45, "100");
    std::string textHeard;
    // Reads the text inside the callback, which proves that the field already holds the new text
    // when it reports.
    struct TextListener : ControlEvents
    {
        std::string* text = nullptr;
        void valueChanged(CControl* control) override
        {
            *text = static_cast<CTextEdit*>(control)->getText();
            ControlEvents::valueChanged(control);
        }
    } listener;
    listener.text = &textHeard;
    f.control->setListener(&listener);

    EXPECT_EQ(f.down(250, 120), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.window.editingField(), f.control);
    EXPECT_TRUE(f.control->isEditingText());
    f.control->commitText("1234.7");

    EXPECT_EQ(textHeard, "1234.7");
    EXPECT_STREQ(f.control->getText(), "1234.7");
    // The value stays 0 because the text is not turned into a number. A listener has to ask the
    // field for its text.
    EXPECT_EQ(listener.heard, (Texts{"begin 45", "value 45 0", "end 45"}));
    EXPECT_EQ(f.window.editingField(), nullptr);
    EXPECT_FALSE(f.control->isEditingText());
    EXPECT_EQ(f.window.invalidRects(), std::vector<CRect>{CRect(240, 118, 310, 142)});
}

TEST(CTextEdit, CancelKeepsTheTextAndOtherButtonsDoNotEdit)
{
    OneControl<CTextEdit> f(CRect(240, 118, 310, 142), nullptr, 46, "20000");
    f.control->setListener(&f.events);
    EXPECT_EQ(f.down(250, 120, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(f.window.editingField(), nullptr);
    f.down(250, 120);
    // Cancelling ends the edit on both sides, in the window and in the focus of the frame, and the
    // listener hears neither a begin nor an end.
    f.control->cancelTextEdit();
    EXPECT_EQ(f.window.editingField(), nullptr);
    EXPECT_EQ(f.frame.getFocusView(), nullptr);
    EXPECT_STREQ(f.control->getText(), "20000");
    EXPECT_TRUE(f.events.heard.empty());
}

TEST(CTextEdit, ClosingTheFrameEndsTheTextEdit)
{
    OffscreenWindow window;
    {
        CFrame frame(CRect(0, 0, 100, 100), &window, nullptr);
        auto* field = new CTextEdit(CRect(0, 0, 50, 20), nullptr, 45);
        frame.addView(field);
        CPoint p(5, 5);
        frame.onMouseDown(p, kLButton);
        // The frame is destroyed while the field is being edited. The window outlives it and must
        // let go of the field, or it would keep a pointer to a deleted view.
        EXPECT_EQ(window.editingField(), field);
    }
    EXPECT_EQ(window.editingField(), nullptr);
}
