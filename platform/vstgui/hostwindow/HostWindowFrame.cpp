/*
 * Joins a CFrame to the host window it lives in. Requests from the frame are flattened to plain
 * values and passed to the window, while input, drawing and queries from the host are passed to
 * the frame. The two directions share one piece of state, the field in text editing: startTextEdit
 * sets it, commitText and cancelTextEdit act on it, and endTextEdit clears it. Strings and arrays
 * handed out are borrowed, so the receiver must copy what it wants to keep.
 */
#include "platform/vstgui/hostwindow/HostWindowFrame.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/hostwindow/HostDrawContext.h"

#include <string>
#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace VSTGUI
{
namespace
{

// The class name of the view's dynamic type, readable where the compiler allows.
std::string ClassName(const CView& view)
{
    const char* mangled = typeid(view).name();
#if defined(__GNUG__)
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A null result means the name could not be demangled, and the raw name is returned at the end
    // instead. Otherwise the buffer comes from malloc, so it is copied first and then released
    // with free.
    if (readable != nullptr)
    {
        std::string name = readable;
        std::free(readable);
        const std::string prefix = "VSTGUI::";
        if (name.compare(0, prefix.size(), prefix) == 0)
        {
            // VSTGUI::CTextLabel becomes CTextLabel, while a class from another namespace keeps
            // its full name.
            name.erase(0, prefix.size());
        }
        return name;
    }
#endif
    return mangled;
}

// The first match wins, so narrower classes must be tested before their bases: with CControl at
// the top, buttons and labels would all be reported as CControl. A new kind belongs above the
// classes it derives from. The answers are string literals, so they stay valid after the call.
const char* Kind(CView* view)
{
    if (dynamic_cast<CTextEdit*>(view) != nullptr)
        return "CTextEdit";
    if (dynamic_cast<COptionMenu*>(view) != nullptr)
        return "COptionMenu";
    if (dynamic_cast<CTextLabel*>(view) != nullptr)
        return "CTextLabel";
    if (dynamic_cast<COnOffButton*>(view) != nullptr)
        return "COnOffButton";
    if (dynamic_cast<CKickButton*>(view) != nullptr)
        return "CKickButton";
    if (dynamic_cast<CControl*>(view) != nullptr)
        return "CControl";
    return "CView";
}

HostFont ToHostFont(const CFontDesc& font)
{
    HostFont f;
    f.name = font.getName();
    f.size = font.getSize();
    f.style = font.getStyle();
    return f;
}

} // namespace

HostWindowFrame::HostWindowFrame(IHostWindow& window, CFrame& frame)
    : mWindow(window), mFrame(frame)
{
    // Comes after both references are set, because the window may call back as soon as it knows
    // this object.
    mWindow.attachFrame(this);
}

HostWindowFrame::~HostWindowFrame()
{
    mWindow.attachFrame(nullptr);
}

void HostWindowFrame::invalidRect(const CRect& rect)
{
    mWindow.invalidRect(ToHostRect(rect));
}

int32 HostWindowFrame::popupMenu(COptionMenu& menu)
{
    // Holds only pointers to the menu's own texts, so the menu must not change its entries while
    // the window's call runs.
    std::vector<const char*> entries;
    for (int32 i = 0; i < menu.getNbEntries(); ++i)
    {
        entries.push_back(menu.getEntryText(i));
    }
    return mWindow.popupMenu(menu.getTag(), entries.data(), menu.getNbEntries(),
                             menu.getCurrentIndex());
}

void HostWindowFrame::startTextEdit(CTextEdit& field)
{
    // Set before the window is told, so that a window which commits or cancels from inside its
    // startTextEdit already finds the field.
    mEditingField = &field;
    mWindow.startTextEdit(&field, field.getTag(), field.getText(), ToHostRect(field.getViewSize()));
}

void HostWindowFrame::endTextEdit(CTextEdit& field)
{
    // If editing has moved on from field A to field B, a late end for A leaves B registered. The
    // window is told about A either way.
    if (mEditingField == &field)
    {
        mEditingField = nullptr;
    }
    mWindow.endTextEdit(&field);
}

void HostWindowFrame::forwardKeyToParent(int key)
{
    mWindow.forwardKeyToParent(key);
}

void HostWindowFrame::setSize(const CRect& size)
{
    mWindow.setSize(ToHostRect(size));
}

HostRect HostWindowFrame::size()
{
    return ToHostRect(mFrame.getViewSize());
}

HostColor HostWindowFrame::backgroundColor()
{
    return ToHostColor(mFrame.getBackgroundColor());
}

int32_t HostWindowFrame::mouseDown(double x, double y, int32_t buttons)
{
    CPoint where(x, y);
    return mFrame.onMouseDown(where, CButtonState(buttons));
}

int32_t HostWindowFrame::mouseMoved(double x, double y, int32_t buttons)
{
    CPoint where(x, y);
    return mFrame.onMouseMoved(where, CButtonState(buttons));
}

int32_t HostWindowFrame::mouseUp(double x, double y, int32_t buttons)
{
    CPoint where(x, y);
    return mFrame.onMouseUp(where, CButtonState(buttons));
}

int32_t HostWindowFrame::keyDown(int32_t key)
{
    return mFrame.onKeyDown(key);
}

bool HostWindowFrame::commitText(const char* utf8)
{
    if (mEditingField == nullptr)
    {
        return false;
    }
    // The member is not reset here; that is left to endTextEdit.
    mEditingField->commitText(utf8);
    return true;
}

bool HostWindowFrame::cancelTextEdit()
{
    if (mEditingField == nullptr)
    {
        return false;
    }
    mEditingField->cancelTextEdit();
    return true;
}

void HostWindowFrame::draw(IHostDrawTarget& target)
{
    // Made anew for each call, so no drawing state carries over from the last picture and the
    // target is not held after the return.
    HostDrawContext context(target);
    mFrame.draw(&context);
}

void HostWindowFrame::describe(IHostViewSink& sink)
{
    for (int32 index = 0; index < mFrame.getNbViews(); ++index)
    {
        CView* view = mFrame.getView(index);
        // This string and the entries vector back the pointers in info, so they must live until
        // sink.view returns. Both are gone at the next turn of the loop.
        const std::string className = ClassName(*view);
        std::vector<const char*> entries;
        HostViewInfo info;
        info.className = className.c_str();
        info.kind = Kind(view);
        info.rect = ToHostRect(view->getViewSize());
        if (CBitmap* bitmap = view->getBackground())
        {
            info.bitmapWidth = bitmap->getWidth();
            info.bitmapHeight = bitmap->getHeight();
        }
        // These casts are separate tests, not alternatives: a text label passes the control,
        // display and label blocks, and each adds its part. Fields of blocks that do not match
        // keep the defaults of HostViewInfo.
        if (auto* control = dynamic_cast<CControl*>(view))
        {
            info.isControl = true;
            info.tag = control->getTag();
            info.value = control->getValue();
            info.minimum = control->getMin();
            info.maximum = control->getMax();
            const char* identifier = control->getParameterIdentifier();
            // The sink gets an empty string rather than null, so it can read the identifier
            // without a check.
            info.identifier = identifier != nullptr ? identifier : "";
        }
        if (auto* display = dynamic_cast<CParamDisplay*>(view))
        {
            info.font = ToHostFont(display->getFont());
            info.fontColor = ToHostColor(display->getFontColor());
            info.backColor = ToHostColor(display->getBackColor());
            info.frameColor = ToHostColor(display->getFrameColor());
            info.align = display->getHoriAlign();
        }
        if (auto* label = dynamic_cast<CTextLabel*>(view))
        {
            info.hasText = true;
            info.text = label->getText();
        }
        if (auto* menu = dynamic_cast<COptionMenu*>(view))
        {
            info.hasText = true;
            info.text = menu->getEntryText(menu->getCurrentIndex());
            for (int32 i = 0; i < menu->getNbEntries(); ++i)
            {
                entries.push_back(menu->getEntryText(i));
            }
            // Taken only after the last push_back, because a growing vector moves its storage and
            // would leave an earlier pointer dangling.
            info.entries = entries.data();
            info.entryCount = menu->getNbEntries();
        }
        sink.view(info);
    }
}

} // namespace VSTGUI
