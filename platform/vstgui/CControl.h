#pragma once

// A view with a value between a minimum and a maximum, a tag and a listener that hears value
// changes and the begin and end of edits. [host UI thread]

#include "platform/vstgui/CView.h"
#include "platform/vstgui/IControlListener.h"

namespace VSTGUI
{

class CControl : public CView
{
public:
    // listener is borrowed; background, when given, is shared (one reference held).
    CControl(const CRect& size, IControlListener* listener = nullptr, int32 tag = 0,
             CBitmap* background = nullptr);

    int32 getTag() const { return mTag; }
    // Tells the listener before and after the change.
    virtual void setTag(int32 tag);
    IControlListener* getListener() const { return mListener; }
    // The host parameter the control stands for, for descriptions of the window (null when it
    // stands for none); controls bound to a parameter override it.
    virtual const char* getParameterIdentifier() const { return nullptr; }
    void setListener(IControlListener* listener) { mListener = listener; }

    float getValue() const { return mValue; }
    // Clamped to [getMin(), getMax()].
    virtual void setValue(float value);
    float getMin() const { return mMin; }
    void setMin(float minimum) { mMin = minimum; }
    float getMax() const { return mMax; }
    void setMax(float maximum) { mMax = maximum; }

    // Tells the listener that the value changed.
    virtual void valueChanged();

    // Edits nest: the listener hears controlBeginEdit at the first beginEdit and
    // controlEndEdit at the matching last endEdit. An endEdit without a begin does nothing.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return mEditDepth > 0; }

    // Dirty when the value differs from the value last drawn or the view is marked dirty.
    bool isDirty() const override;
    // setDirty(false) also remembers the current value as the value last drawn.
    void setDirty(bool dirty = true) override;

    void draw(CDrawContext* context) override;

protected:
    // Sets the value without clamping, for subclasses that keep it in range themselves.
    void setValueDirect(float value) { mValue = value; }

private:
    IControlListener* mListener = nullptr;
    int32 mTag = 0;
    float mValue = 0;
    float mMin = 0;
    float mMax = 1;
    float mLastDrawnValue = 0;
    int32 mEditDepth = 0;
};

} // namespace VSTGUI
