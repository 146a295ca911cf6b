#pragma once

// The root view of an editor window. It owns the views added to it, draws its background and
// then the views in the order they were added, and dispatches the window's mouse and key
// events to them. [host UI thread]

#include "platform/vstgui/CView.h"
#include "platform/vstgui/IPlatformFrame.h"
#include "platform/vstgui/VSTGUIEditorInterface.h"

#include <memory>
#include <vector>

namespace VSTGUI
{

class CFrame : public CView
{
public:
    // systemWindow: the window the frame lives in (see createPlatformFrame), borrowed.
    // editor: borrowed, may be null.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    // Releases every view (one reference each).
    ~CFrame() override;

    // Takes over the caller's reference to view. Views are drawn in the order added. Answers
    // false (and takes nothing) for null or a view that already belongs to a frame.
    bool addView(CView* view);
    int32 getNbViews() const { return static_cast<int32>(mViews.size()); }
    // Null for an index with no view.
    CView* getView(int32 index) const;
    // Releases every view.
    void removeAll();

    // Keeps the top-left corner and sets width and height.
    bool setSize(CCoord width, CCoord height);
    // Also moves and sizes the window (IPlatformFrame::setSize).
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // Answers whether the colour changed; only a change redraws.
    bool setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return mBackgroundColor; }

    // The background filled over (0, 0, width, height), then every view in order; each view
    // is marked clean after it drew.
    void draw(CDrawContext* context) override;

    // Sends the press to the view under where (the last added that contains it). That view
    // then receives the moves and the release until the release, unless it answered
    // kMouseEventNotHandled, kMouseEventNotImplemented or
    // kMouseDownEventHandledButDontNeedMovedOrUpEvents. A press elsewhere takes the focus
    // from the focus view.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // To the pressed view while it holds the mouse, else to the view under where.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // To the pressed view, which then lets the mouse go; kMouseEventNotHandled otherwise.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    // Offers the key to the focus view; a key no view takes goes to the parent window
    // (IPlatformFrame::forwardKeyToParent) and the answer is kKeyNotTaken.
    int32 onKeyDown(int key) override;

    // The view that receives keys (a field in text editing), or null. Setting another view
    // calls looseFocus on the old one.
    void setFocusView(CView* view);
    CView* getFocusView() const { return mFocusView; }

    // Redraws rect through the window.
    void invalidRect(const CRect& rect);
    void invalid() override;

    IPlatformFrame* getPlatformFrame() const { return mPlatform.get(); }
    VSTGUIEditorInterface* getEditor() const { return mEditor; }

private:
    CView* viewAt(const CPoint& where) const;

    std::vector<CView*> mViews;
    std::unique_ptr<IPlatformFrame> mPlatform;
    VSTGUIEditorInterface* mEditor;
    CColor mBackgroundColor = kBlackCColor;
    CView* mMouseView = nullptr;
    CView* mFocusView = nullptr;
};

} // namespace VSTGUI
