/*
 * Acts as the root of a window: it owns the child views, draws them and routes input to them, with
 * the platform frame handling the native side. mMouseView and mFocusView only point at views and
 * hold no reference, so removeAll clears both before it releases anything. A handled press picks
 * the view that gets the following moves and the release; keys go to the focus view first.
 */
#include "platform/vstgui/CFrame.h"

#include "platform/vstgui/PlatformFrameFactory.h"

namespace VSTGUI
{

// createPlatformFrame receives a frame still under construction: mEditor and the members declared
// after it are not yet initialised, so it must not read them.
CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CView(size), mPlatform(createPlatformFrame(*this, systemWindow)), mEditor(editor)
{
    attachTo(this);
}

CFrame::~CFrame()
{
    // Members are destroyed after this body, so the views are detached while the platform frame
    // still exists.
    removeAll();
}

bool CFrame::addView(CView* view)
{
    // A view held in two lists would be forgotten twice for one reference.
    if (view == nullptr || view->getFrame() != nullptr)
    {
        return false;
    }
    mViews.push_back(view);
    view->attachTo(this);
    return true;
}

CView* CFrame::getView(int32 index) const
{
    if (index < 0 || index >= getNbViews())
    {
        return nullptr;
    }
    return mViews[static_cast<size_t>(index)];
}

void CFrame::removeAll()
{
    // Comes first because it calls looseFocus on the focus view, which must still be alive.
    setFocusView(nullptr);
    mMouseView = nullptr;
    std::vector<CView*> views;
    // Emptying mViews before the release means that code run by a view's detachment or destructor
    // finds no views here and cannot disturb the loop.
    views.swap(mViews);
    for (CView* view : views)
    {
        // Must precede forget(), which may delete the view.
        view->attachTo(nullptr);
        view->forget();
    }
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    const CRect& size = getViewSize();
    setViewSize(CRect(size.left, size.top, size.left + width, size.top + height));
    return true;
}

void CFrame::setViewSize(const CRect& rect, bool invalidate)
{
    if (mPlatform != nullptr)
    {
        mPlatform->setSize(rect);
    }
    CView::setViewSize(rect, invalidate);
}

bool CFrame::setBackgroundColor(const CColor& color)
{
    if (color == mBackgroundColor)
    {
        return false;
    }
    mBackgroundColor = color;
    invalid();
    return true;
}

void CFrame::draw(CDrawContext* context)
{
    const CRect& size = getViewSize();
    context->setFillColor(mBackgroundColor);
    // Uses the frame's own coordinates, so its origin is (0, 0) wherever the view rectangle lies.
    context->drawRect(CRect(0, 0, size.getWidth(), size.getHeight()), kDrawFilled);
    for (CView* view : mViews)
    {
        view->draw(context);
        // For a control this also records the value just drawn, which later isDirty() calls
        // compare against.
        view->setDirty(false);
    }
    setDirty(false);
}

CView* CFrame::viewAt(const CPoint& where) const
{
    // Goes backwards because the view drawn last lies on top where views overlap.
    for (auto it = mViews.rbegin(); it != mViews.rend(); ++it)
    {
        if ((*it)->getViewSize().pointInside(where))
        {
            return *it;
        }
    }
    return nullptr;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    mMouseView = nullptr;
    CView* view = viewAt(where);
    // The old focus view hears looseFocus before the pressed view reacts; a press on the focus
    // view itself keeps the focus.
    if (mFocusView != nullptr && view != mFocusView)
    {
        setFocusView(nullptr);
    }
    if (view == nullptr)
    {
        return kMouseEventNotHandled;
    }
    const CMouseEventResult result = view->onMouseDown(where, buttons);
    // Other answers do not capture the mouse; COptionMenu relies on this, since its pop-up has
    // already finished by then.
    if (result == kMouseEventHandled)
    {
        mMouseView = view;
    }
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // The pressed view gets moves outside its bounds too, which lets CKickButton notice the
    // pointer leaving.
    CView* view = mMouseView != nullptr ? mMouseView : viewAt(where);
    if (view == nullptr)
    {
        return kMouseEventNotHandled;
    }
    return view->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CView* view = mMouseView;
    // Cleared before the call, so the capture is over whatever the handler does.
    mMouseView = nullptr;
    if (view == nullptr)
    {
        return kMouseEventNotHandled;
    }
    return view->onMouseUp(where, buttons);
}

int32 CFrame::onKeyDown(int key)
{
    if (mFocusView != nullptr)
    {
        const int32 taken = mFocusView->onKeyDown(key);
        if (taken != kKeyNotTaken)
        {
            return taken;
        }
    }
    if (mPlatform != nullptr)
    {
        mPlatform->forwardKeyToParent(key);
    }
    return kKeyNotTaken;
}

void CFrame::setFocusView(CView* view)
{
    if (view == mFocusView)
    {
        return;
    }
    CView* old = mFocusView;
    // Set before looseFocus runs, so a nested call with the same view returns at once instead of
    // notifying twice.
    mFocusView = view;
    if (old != nullptr)
    {
        old->looseFocus();
    }
}

void CFrame::invalidRect(const CRect& rect)
{
    if (mPlatform != nullptr)
    {
        mPlatform->invalidRect(rect);
    }
}

void CFrame::invalid()
{
    setDirty(true);
    const CRect& size = getViewSize();
    invalidRect(CRect(0, 0, size.getWidth(), size.getHeight()));
}

} // namespace VSTGUI
