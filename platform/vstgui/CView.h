#pragma once

// The base of everything shown in a frame: a rectangle in frame coordinates, an optional
// background bitmap, drawing, mouse and key entry points, and the dirty mark that says the
// view needs drawing. [host UI thread]

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/GuiTypes.h"

namespace VSTGUI
{

class CFrame;

// Result of onKeyDown for a key the view does not take.
constexpr int32 kKeyNotTaken = -1;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    const CRect& getViewSize() const { return mViewSize; }
    // With invalid, the old and the new rectangle are redrawn.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);

    // Draws the background bitmap, if any, over the view rectangle and marks the view clean.
    virtual void draw(CDrawContext* context);

    // where is in frame coordinates. The defaults answer kMouseEventNotImplemented.
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    // Answers kKeyNotTaken (-1) for a key the view does not take, 1 for a taken one.
    virtual int32 onKeyDown(int key);
    // The frame took the keyboard focus away from this view.
    virtual void looseFocus() {}

    // Marks the view dirty and asks the frame's window to redraw the view rectangle.
    virtual void invalid();
    virtual bool isDirty() const { return mDirty; }
    virtual void setDirty(bool dirty = true) { mDirty = dirty; }

    // The bitmap is shared: the view holds one reference to it while it is set.
    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return mBackground; }

    // The frame the view was added to; null before.
    CFrame* getFrame() const { return mFrame; }

private:
    friend class CFrame;
    void attachTo(CFrame* frame) { mFrame = frame; }

    CRect mViewSize;
    CBitmap* mBackground = nullptr;
    CFrame* mFrame = nullptr;
    bool mDirty = false;
};

} // namespace VSTGUI
