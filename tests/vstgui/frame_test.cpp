/*
 * Tests what CFrame does for the views inside it: drawing them in order, owning them, passing them
 * mouse and key events and keeping its window informed. Probe views write what reaches them into a
 * shared log, so one comparison checks both the receiver and the order. Real controls take their
 * place where edits, focus or listeners matter. An offscreen window records redraw requests and
 * forwarded keys, and some tests leave the window out to show that the frame works without one.
 */
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"
#include "platform/vstgui/recording/RecordingDrawContext.h"
#include "tests/vstgui/ControlEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace
{

const CColor kDarkGrey(59, 59, 59, 255);
const CColor kGrey(183, 183, 183, 255);

// A view that records the events it receives and answers them as told.
class ProbeView : public CView
{
public:
    // pressAnswer is what onMouseDown returns, which lets a test choose whether the frame goes on
    // sending this view the mouse.
    ProbeView(const CRect& size, std::string name, std::vector<std::string>& log,
              CMouseEventResult pressAnswer = kMouseEventHandled)
        : CView(size), mName(std::move(name)), mLog(log), mPressAnswer(pressAnswer)
    {
    }
    // Logging the destruction shows when the frame lets go of a view and in which order.
    ~ProbeView() override { mLog.push_back(mName + " destroyed"); }

    void draw(CDrawContext* context) override
    {
        mLog.push_back(mName + " draw");
        context->drawRect(getViewSize(), kDrawFilled);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        mLog.push_back(mName + " down " + text(where));
        return mPressAnswer;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        mLog.push_back(mName + " moved " + text(where));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        mLog.push_back(mName + " up " + text(where));
        return kMouseEventHandled;
    }

private:
    // Coordinates are cut to whole numbers to keep the log texts short and exact.
    static std::string text(const CPoint& p)
    {
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }

    std::string mName;
    // A reference, written to even by the destructor, so the log must be declared before the frame
    // that owns the view.
    std::vector<std::string>& mLog;
    CMouseEventResult mPressAnswer;
};

// Transparent back and frame colours keep the label from drawing rectangles. The result is meant
// for addView, after which the frame owns it.
CTextLabel* makeLabel(const CRect& size, const char* text)
{
    auto* label = new CTextLabel(size, text);
    label->setFont(CFontDesc("Arial", 18));
    label->setFontColor(kGrey);
    label->setBackColor(kTransparentCColor);
    label->setFrameColor(kTransparentCColor);
    label->setHoriAlign(kLeftText);
    return label;
}

} // namespace

TEST(CFrame, DrawsBackgroundThenViewsInTheOrderAdded)
{
    OffscreenWindow window;
    // The frame starts empty and gets its size from setSize, so the background rectangle below
    // also proves that the new size is used.
    CFrame frame(CRect(0, 0, 0, 0), &window, nullptr);
    frame.setSize(540, 240);
    EXPECT_TRUE(frame.setBackgroundColor(kDarkGrey));
    frame.addView(makeLabel(CRect(20, 20, 270, 40), "Calvento DX (ver.)"));
    auto* status = makeLabel(CRect(20, 198, 520, 222), "GUI Init");
    // Only this label gets visible colours. It adds a filled rectangle before its text and a
    // stroked one of line width 1, while the first label adds none.
    status->setBackColor(CColor(1, 2, 3, 255));
    status->setFrameColor(CColor(4, 5, 6, 128));
    frame.addView(status);

    RecordingDrawContext context;
    frame.draw(&context);

    const std::vector<DrawOp> expected = {
        DrawOp::setFillColor(kDarkGrey),
        DrawOp::drawRect(CRect(0, 0, 540, 240), kDrawFilled),
        DrawOp::setFont(CFontDesc("Arial", 18)),
        DrawOp::setFontColor(kGrey),
        DrawOp::drawString("Calvento DX (ver.)", CRect(20, 20, 270, 40), kLeftText),
        DrawOp::setFillColor(CColor(1, 2, 3, 255)),
        DrawOp::drawRect(CRect(20, 198, 520, 222), kDrawFilled),
        DrawOp::setFrameColor(CColor(4, 5, 6, 128)),
        DrawOp::setLineWidth(1),
        DrawOp::drawRect(CRect(20, 198, 520, 222), kDrawStroked),
        DrawOp::setFont(CFontDesc("Arial", 18)),
        DrawOp::setFontColor(kGrey),
        DrawOp::drawString("GUI Init", CRect(20, 198, 520, 222), kLeftText),
    };
    EXPECT_EQ(context.ops(), expected);
    // Drawing the frame also clears the dirty mark of the views in it.
    EXPECT_FALSE(status->isDirty());
}

TEST(CFrame, SizeAndBackgroundRedrawOnlyOnChange)
{
    OffscreenWindow window;
    CFrame frame(CRect(0, 0, 0, 0), &window, nullptr);
    frame.setSize(540, 360);
    EXPECT_EQ(frame.getViewSize(), CRect(0, 0, 540, 360));
    EXPECT_EQ(window.size(), CRect(0, 0, 540, 360)) << "the window follows";
    // Drops the redraws that resizing may have asked for, so that the next check sees only the one
    // for the colour.
    window.clearInvalidRects();

    EXPECT_TRUE(frame.setBackgroundColor(kDarkGrey));
    EXPECT_EQ(window.invalidRects(), std::vector<CRect>{CRect(0, 0, 540, 360)});
    // The same colour again returns false and asks for no redraw, so the count stays at 1.
    EXPECT_FALSE(frame.setBackgroundColor(kDarkGrey));
    EXPECT_EQ(window.invalidRects().size(), 1u);
    EXPECT_EQ(frame.getBackgroundColor(), kDarkGrey);
}

TEST(CFrame, OwnsItsViewsAndReleasesThemWhenDestroyed)
{
    std::vector<std::string> log;
    auto* shared = new CBitmap(nullptr, 0);
    {
        CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
        auto* a = new ProbeView(CRect(0, 0, 10, 10), "a", log);
        auto* b = new ProbeView(CRect(0, 0, 10, 10), "b", log);
        a->setBackground(shared);
        EXPECT_TRUE(frame.addView(a));
        EXPECT_TRUE(frame.addView(b));
        // Adding a view twice is refused. A second entry would make the frame release the same
        // view twice.
        EXPECT_FALSE(frame.addView(a));
        EXPECT_EQ(frame.getNbViews(), 2);
        EXPECT_EQ(frame.getView(0), a);
        EXPECT_EQ(frame.getView(1), b);
        EXPECT_EQ(frame.getView(2), nullptr);
        EXPECT_EQ(a->getFrame(), &frame);
        // One reference is held by this test and one by view a, which took it in setBackground.
        EXPECT_EQ(shared->getNbReference(), 2);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a destroyed", "b destroyed"}));
    // Destroying view a gave its reference back, so the last one is this test's to drop.
    EXPECT_EQ(shared->getNbReference(), 1);
    shared->forget();
}

TEST(CFrame, PressGoesToTheTopmostViewUnderThePointWhichKeepsTheMouse)
{
    std::vector<std::string> log;
    CFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
    frame.addView(new ProbeView(CRect(0, 0, 100, 100), "under", log));
    // The press at 60,60 lies in both views. The one added later is on top and gets it, and the
    // other hears nothing.
    frame.addView(new ProbeView(CRect(50, 50, 100, 100), "over", log));

    CPoint press(60, 60);
    EXPECT_EQ(frame.onMouseDown(press, kLButton), kMouseEventHandled);
    // This point is in neither view, yet the move and the release go to the pressed one until the
    // button is up.
    CPoint outside(150, 150);
    frame.onMouseMoved(outside, kLButton);
    EXPECT_EQ(frame.onMouseUp(outside, kLButton), kMouseEventHandled);
    // Without a pressed view, moves go to the view under the point, releases nowhere.
    CPoint hover(10, 10);
    frame.onMouseMoved(hover, 0);
    EXPECT_EQ(frame.onMouseUp(hover, 0), kMouseEventNotHandled);
    // The right and bottom borders are outside a view.
    CPoint border(100, 20);
    EXPECT_EQ(frame.onMouseDown(border, kLButton), kMouseEventNotHandled);

    EXPECT_EQ(log, (std::vector<std::string>{"over down 60,60", "over moved 150,150",
                                             "over up 150,150", "under moved 10,10"}));
}

TEST(CFrame, ViewsThatDeclineOrWantNoMoreKeepNoMouse)
{
    // Three answers that must not capture the mouse: two that decline the press, and one that
    // takes it but wants nothing further.
    for (CMouseEventResult answer : {kMouseEventNotHandled, kMouseEventNotImplemented,
                                     kMouseDownEventHandledButDontNeedMovedOrUpEvents})
    {
        std::vector<std::string> log;
        CFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
        frame.addView(new ProbeView(CRect(0, 0, 100, 100), "v", log, answer));
        CPoint press(10, 10);
        // The frame hands the view's own answer back to its caller.
        EXPECT_EQ(frame.onMouseDown(press, kLButton), answer);
        // Outside the view, so a move could reach it only if the frame had kept it as the pressed
        // one. The log must end with the press.
        CPoint outside(150, 150);
        frame.onMouseMoved(outside, kLButton);
        EXPECT_EQ(frame.onMouseUp(outside, kLButton), kMouseEventNotHandled);
        EXPECT_EQ(log, std::vector<std::string>{"v down 10,10"}) << "answer " << answer;
    }
}

TEST(CFrame, ReleaseOutsideStillReachesThePressedControl)
{
    OffscreenWindow window;
    ControlEvents events;
    CFrame frame(CRect(0, 0, 200, 200), &window, nullptr);
    auto* button = new COnOffButton(CRect(40, 80, 60, 100), &events, 3);
    frame.addView(button);

    CPoint press(45, 85);
    EXPECT_EQ(frame.onMouseDown(press, kLButton), kMouseEventHandled);
    // The release is far from the button but still arrives. That closes the edit, and the value
    // stays 0 because the pointer was not inside.
    CPoint release(150, 150);
    EXPECT_EQ(frame.onMouseUp(release, kLButton), kMouseEventHandled);
    EXPECT_EQ(events.heard, (std::vector<std::string>{"begin 3", "end 3"}));
    EXPECT_EQ(button->getValue(), 0);
}

TEST(CFrame, KeysGoToTheEditingFieldElseToTheParentWindow)
{
    OffscreenWindow window;
    ControlEvents events;
    CFrame frame(CRect(0, 0, 540, 240), &window, nullptr);
    auto* field = new CTextEdit(CRect(240, 118, 310, 142), &events, 45);
    frame.addView(field);
    frame.addView(new CKickButton(CRect(316, 120, 326, 130), &events, 41, 0, nullptr));

    // With no field being edited the key is passed to the parent window, and the frame still
    // answers that it was not taken.
    EXPECT_EQ(frame.onKeyDown('a'), kKeyNotTaken);
    CPoint inField(250, 120);
    EXPECT_EQ(frame.onMouseDown(inField, kLButton),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(window.editingField(), field);
    EXPECT_EQ(frame.getFocusView(), field);
    // The field takes this key, so b is missing from the forwarded keys below.
    EXPECT_EQ(frame.onKeyDown('b'), 1);

    // A press elsewhere ends the text editing without a change.
    CPoint onButton(320, 125);
    frame.onMouseDown(onButton, kLButton);
    frame.onMouseUp(onButton, kLButton);
    EXPECT_EQ(window.editingField(), nullptr);
    EXPECT_EQ(frame.getFocusView(), nullptr);
    EXPECT_EQ(frame.onKeyDown('c'), kKeyNotTaken);

    EXPECT_EQ(window.forwardedKeys(), (std::vector<int>{'a', 'c'}));
    // Nothing with tag 45 appears: the press on the button ended the text edit without a report,
    // so only the button's own edit is heard.
    EXPECT_EQ(events.heard,
              (std::vector<std::string>{"begin 41", "value 41 1", "value 41 0", "end 41"}));
}

TEST(CFrame, WorksWithoutAWindow)
{
    ControlEvents events;
    CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* button = new COnOffButton(CRect(0, 0, 20, 20), &events, 1);
    frame.addView(button);
    CPoint p(5, 5);
    frame.onMouseDown(p, kLButton);
    frame.onMouseUp(p, kLButton);
    // Toggling asks for a redraw, which must be harmless when there is no window to receive it.
    EXPECT_EQ(button->getValue(), 1);
    EXPECT_EQ(frame.onKeyDown('x'), kKeyNotTaken);
    EXPECT_EQ(frame.getPlatformFrame(), nullptr);
}

TEST(CFrame, OffscreenWindowsKnowWhichOfThemExist)
{
    int notAWindow = 0;
    auto gone = std::make_unique<OffscreenWindow>();
    // Only the address is kept. The window behind it is gone, so exists has to answer without
    // looking at the memory.
    const void* goneAddress = gone.get();
    gone.reset();
    // This window is a local variable, so it cannot land on the freed heap address and make the
    // check below fail by chance.
    OffscreenWindow live;
    EXPECT_TRUE(OffscreenWindow::exists(&live));
    EXPECT_FALSE(OffscreenWindow::exists(goneAddress));
    // A valid address of something else must be refused as well, since the argument carries no
    // type.
    EXPECT_FALSE(OffscreenWindow::exists(&notAWindow));
    EXPECT_FALSE(OffscreenWindow::exists(nullptr));

    // A frame given a live window attaches to it, and the forwarded key shows that the two are
    // connected.
    CFrame frame(CRect(0, 0, 10, 10), &live, nullptr);
    ASSERT_NE(frame.getPlatformFrame(), nullptr);
    EXPECT_EQ(frame.onKeyDown('x'), kKeyNotTaken);
    EXPECT_EQ(live.forwardedKeys(), std::vector<int>{'x'});
}
