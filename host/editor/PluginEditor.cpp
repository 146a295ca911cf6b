/*
 * Opens a plug-in's editor, feeds it mouse, key and menu input, and reads back its layout or
 * picture. Both ways of opening meet in make(), which builds the GUI object, hands it the
 * PluginEditor as its view container and returns the editor only when each step succeeded; the
 * destructor takes the same steps back. Input and layout go through the frame attached to mWindow,
 * so without a frame input is dropped and the layout stays empty. type() and chooseMenuEntry()
 * judge success by what mWindow reports after their click.
 */
#include "host/editor/PluginEditor.h"

#include <chrono>

#include "host/editor/EditorPicture.h"
#include "host/editor/EditorWindow.h"
#include "platform/aax/AAX_Properties.h"
#include "platform/vstgui/hostwindow/HostDrawContext.h"

#include <cstdio>

namespace calvento::host
{
namespace
{

using GuiFactory = AAX_IEffectGUI* (*)();

// %g drops trailing zeros, so 12.5 and 40.0 give "(12.5, 40)"; two such numbers fit well within
// the buffer.
std::string PointText(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", x, y);
    return text;
}

// Copies the frame's description of each view.
class LayoutSink : public VSTGUI::IHostViewSink
{
public:
    explicit LayoutSink(LayoutDescription& layout) : mLayout(layout) {}

    void view(const VSTGUI::HostViewInfo& info) override
    {
        EditorView view;
        // The count before the push is the new view's number: the first view gets 0, the next 1.
        view.index = static_cast<int>(mLayout.views.size());
        // Null strings become empty ones here and below, because a std::string must not be built
        // from a null pointer.
        view.className = info.className != nullptr ? info.className : "";
        view.kind = info.kind != nullptr ? info.kind : "";
        view.identifier = info.identifier != nullptr ? info.identifier : "";
        view.rect = VSTGUI::FromHostRect(info.rect);
        view.isControl = info.isControl;
        view.tag = info.tag;
        view.value = info.value;
        view.minimum = info.minimum;
        view.maximum = info.maximum;
        view.hasText = info.hasText;
        view.text = info.text != nullptr ? info.text : "";
        view.font = VSTGUI::CFontDesc(info.font.name, info.font.size, info.font.style);
        view.fontColor = VSTGUI::FromHostColor(info.fontColor);
        view.backColor = VSTGUI::FromHostColor(info.backColor);
        view.frameColor = VSTGUI::FromHostColor(info.frameColor);
        view.align = info.align;
        // A null entry is kept as an empty string, so that the entries after it keep their
        // positions.
        for (int32_t i = 0; i < info.entryCount && info.entries != nullptr; ++i)
            view.entries.emplace_back(info.entries[i] != nullptr ? info.entries[i] : "");
        view.bitmapWidth = info.bitmapWidth;
        view.bitmapHeight = info.bitmapHeight;
        mLayout.views.push_back(std::move(view));
    }

private:
    LayoutDescription& mLayout;
};

} // namespace

std::unique_ptr<PluginEditor> PluginEditor::open(const PluginSession& session,
                                                 PluginInstance& instance, std::string& error)
{
    return make(session, instance, nullptr, true, error);
}

std::unique_ptr<PluginEditor> PluginEditor::openInWindow(const PluginSession& session,
                                                         PluginInstance& instance, void* window,
                                                         bool listen, std::string& error)
{
    // Null is refused here because make() takes a null window to mean the offscreen one.
    if (window == nullptr)
    {
        error = "no window to open the editor in";
        return nullptr;
    }
    return make(session, instance, window, listen, error);
}

std::unique_ptr<PluginEditor> PluginEditor::make(const PluginSession& session,
                                                 PluginInstance& instance, void* nativeWindow,
                                                 bool listen, std::string& error)
{
    const auto createGui =
        reinterpret_cast<GuiFactory>(session.procedure(kAAX_ProcPtrID_Create_EffectGUI));
    if (createGui == nullptr)
    {
        error = "the plug-in registered no editor";
        return nullptr;
    }
    // From here the unique_ptr owns the half-built editor, so each early return below also runs
    // the destructor, which cleans up as far as mGui and mListening say.
    std::unique_ptr<PluginEditor> editor(new PluginEditor(session, instance, nativeWindow));
    editor->mGui = createGui();
    if (editor->mGui == nullptr)
    {
        error = "the plug-in made no editor object";
        return nullptr;
    }
    AAX_Result result = editor->mGui->Initialize(&instance.host(), &instance.parameters());
    if (result != AAX_SUCCESS)
    {
        error = "the editor object's Initialize failed with " + std::to_string(result);
        return nullptr;
    }
    AAX_IEffectGUI* gui = editor->mGui;
    if (listen)
    {
        // Set before the views are built, so a parameter change reported during SetViewContainer
        // already reaches the GUI object. The lambda holds a raw pointer, so the listener must be
        // cleared before that object is released; mListening makes the destructor do so.
        instance.host().setUpdateListener([gui](const char* id) { gui->ParameterUpdated(id); });
        editor->mListening = true;
    }
    const auto opening = std::chrono::steady_clock::now();
    // The container is the PluginEditor itself. It lives on the heap and cannot be copied, so its
    // address stays valid when the unique_ptr is handed to the caller.
    result = gui->SetViewContainer(editor.get());
    editor->mOpenSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    if (result != AAX_SUCCESS)
    {
        error = "the editor's SetViewContainer failed with " + std::to_string(result);
        return nullptr;
    }
    // Success alone does not prove that a view was made, so the offscreen window is asked for its
    // frame. With a native window GetPtr() hands out that window instead, and mWindow has nothing
    // to tell.
    if (nativeWindow == nullptr && editor->mWindow.frame() == nullptr)
    {
        error = "the editor made no view in the window it was given";
        return nullptr;
    }
    editor->timer();
    return editor;
}

// The order matters: the listener goes first, so no update reaches a released object, then the
// views, then the GUI object. mWindow is a member and is destroyed only after this body, so it
// still exists while the container is taken away. An editor that does not listen leaves the
// instance's listener alone, as it may belong to another editor.
PluginEditor::~PluginEditor()
{
    if (mListening)
        mInstance.host().setUpdateListener(nullptr);
    if (mGui != nullptr)
    {
        mGui->SetViewContainer(nullptr);
        mGui->Uninitialize();
        mGui->Release();
    }
}

void PluginEditor::timer()
{
    mGui->TimerWakeup();
}

// Adding 0.5 before the cast rounds to the nearest pixel: 639.4 gives 639 and 639.5 gives 640. A
// side below 1 counts as no size, and on false the two outputs are left as they were.
bool PluginEditor::viewSize(int& width, int& height) const
{
    AAX_Point size;
    if (mGui == nullptr || mGui->GetViewSize(&size) != AAX_SUCCESS || size.horz < 1.0f ||
        size.vert < 1.0f)
        return false;
    width = static_cast<int>(size.horz + 0.5f);
    height = static_cast<int>(size.vert + 0.5f);
    return true;
}

void PluginEditor::mouseDown(double x, double y, int buttons)
{
    if (VSTGUI::IHostFrame* frame = mWindow.frame())
        frame->mouseDown(x, y, buttons);
}

void PluginEditor::mouseMoved(double x, double y, int buttons)
{
    if (VSTGUI::IHostFrame* frame = mWindow.frame())
        frame->mouseMoved(x, y, buttons);
}

void PluginEditor::mouseUp(double x, double y, int buttons)
{
    if (VSTGUI::IHostFrame* frame = mWindow.frame())
        frame->mouseUp(x, y, buttons);
}

void PluginEditor::click(double x, double y, int buttons)
{
    mouseDown(x, y, buttons);
    mouseUp(x, y, buttons);
}

void PluginEditor::keyDown(int key)
{
    if (VSTGUI::IHostFrame* frame = mWindow.frame())
        frame->keyDown(key);
}

bool PluginEditor::type(double x, double y, const std::string& text, std::string& error)
{
    click(x, y, VSTGUI::kLButton);
    VSTGUI::IHostFrame* frame = mWindow.frame();
    // Checked after the click, since the click is what opens the field; the text is committed only
    // if one is being edited.
    if (mWindow.editingField() == nullptr || frame == nullptr || !frame->commitText(text.c_str()))
    {
        error = "no text field opened at " + PointText(x, y);
        return false;
    }
    return true;
}

bool PluginEditor::chooseMenuEntry(double x, double y, int index, std::string& error)
{
    // The count of opened menus is taken before the click, and growth afterwards is the only sign
    // that one opened. The choice has to be queued first, because it must be waiting when the
    // click opens the menu.
    const size_t opened = mWindow.openedMenuTags().size();
    mWindow.pushMenuChoice(index);
    click(x, y, VSTGUI::kLButton);
    if (mWindow.openedMenuTags().size() == opened)
    {
        error = "no menu opened at " + PointText(x, y);
        return false;
    }
    return true;
}

LayoutDescription PluginEditor::layout() const
{
    LayoutDescription layout;
    VSTGUI::IHostFrame* frame = mWindow.frame();
    if (frame == nullptr)
        return layout;
    const VSTGUI::HostRect size = frame->size();
    layout.width = size.right - size.left;
    layout.height = size.bottom - size.top;
    layout.background = VSTGUI::FromHostColor(frame->backgroundColor());
    // The sink writes straight into the local layout by reference, so describe() fills the views
    // in before the return.
    LayoutSink sink(layout);
    frame->describe(sink);
    return layout;
}

bool PluginEditor::writePng(const std::string& path, bool& supported, std::string& error) const
{
    if (!EditorPicturesSupported())
    {
        // Where neither way of making pictures exists, the result is true with `supported` false
        // and no file written, so a caller has to look at `supported` before taking true for a
        // picture.
        supported = EditorWindowsSupported();
        return !supported || WriteEditorWindowPicture(mSession, mInstance, path, error);
    }
    supported = true;
    VSTGUI::IHostFrame* frame = mWindow.frame();
    if (frame == nullptr)
    {
        error = "the editor has no view to draw";
        return false;
    }
    return WriteEditorPicture(*frame, path, error);
}

AAX_Result PluginEditor::GetModifiers(uint32_t* modifiers)
{
    return modifiers == nullptr ? AAX_ERROR_NULL_OBJECT : AAX_SUCCESS;
}

AAX_Result PluginEditor::HandleParameterMouseDown(AAX_CParamID, uint32_t)
{
    // The three mouse handlers answer unimplemented rather than success, so the caller is not told
    // that the host consumed the event.
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result PluginEditor::HandleParameterMouseDrag(AAX_CParamID, uint32_t)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result PluginEditor::HandleParameterMouseUp(AAX_CParamID, uint32_t)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

} // namespace calvento::host
