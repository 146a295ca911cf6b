#pragma once

// An open editor of one plug-in instance, as a workstation holds it: the GUI object made
// through the plug-in's GUI factory, bound to the instance's parameter model and host, and
// handed a view container of the native-window type. Headless, its window is an offscreen one
// of this program (VSTGUI::OffscreenWindow), driven through the window seam
// (platform/vstgui/hostwindow/HostWindow.h); on Windows it can instead be given a real window
// handle of this program (EditorWindow.h), where the editor makes its own child window and the user
// drives it. The host talks to the editor only through AAX_IEffectGUI and the seam.
// [host UI thread]

#include "host/driver/PluginInstance.h"
#include "host/editor/LayoutDescription.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"

#include <memory>
#include <string>

namespace calvento::host
{

class PluginEditor : private AAX_IViewContainer
{
public:
    // Makes the GUI object, Initialize, SetViewContainer (which builds the views, asking the
    // companion what it offers, and shows every parameter), and one timer call. Null with a
    // message when the plug-in makes no editor or no view.
    static std::unique_ptr<PluginEditor> open(const PluginSession& session,
                                              PluginInstance& instance, std::string& error);
    // The same in the native window `window` (an HWND of this program). With `listen` the
    // editor is told of parameter changes (only one editor of an instance listens at a time).
    // The seam's operations below (mouse, keys, layout) do nothing on such an editor.
    static std::unique_ptr<PluginEditor> openInWindow(const PluginSession& session,
                                                      PluginInstance& instance, void* window,
                                                      bool listen, std::string& error);
    // Takes the view container away and releases the GUI object.
    ~PluginEditor() override;
    PluginEditor(const PluginEditor&) = delete;
    PluginEditor& operator=(const PluginEditor&) = delete;

    void timer();
    // The editor's size (GetViewSize), in whole pixels; false when the editor gives none.
    bool viewSize(int& width, int& height) const;
    void mouseDown(double x, double y, int buttons);
    void mouseMoved(double x, double y, int buttons);
    void mouseUp(double x, double y, int buttons);
    void click(double x, double y, int buttons);
    void keyDown(int key);
    // A click at (x, y), then `text` committed in the field that opened there. False with a
    // message when no field opened.
    bool type(double x, double y, const std::string& text, std::string& error);
    // Queues entry `index` as the choice and clicks at (x, y). False with a message when no
    // menu opened there.
    bool chooseMenuEntry(double x, double y, int index, std::string& error);

    LayoutDescription layout() const;
    // How long SetViewContainer took: the editor's query of the companion, at most its
    // deadline.
    double openSeconds() const { return mOpenSeconds; }
    // The instance the editor belongs to.
    PluginInstance& instance() const { return mInstance; }
    // A PNG picture of the editor at its frame's size: drawn through the toolkit where this
    // build draws pictures, else (Windows) the pixels of a second editor of the instance built
    // in a real window (EditorWindow.h). False with a message when it cannot be written;
    // `supported` false (and nothing written) where this build makes no pictures.
    bool writePng(const std::string& path, bool& supported, std::string& error) const;

private:
    PluginEditor(const PluginSession& session, PluginInstance& instance, void* nativeWindow)
        : mSession(session), mInstance(instance), mNativeWindow(nativeWindow)
    {
    }
    static std::unique_ptr<PluginEditor> make(const PluginSession& session,
                                              PluginInstance& instance, void* nativeWindow,
                                              bool listen, std::string& error);

    // AAX_IViewContainer: the native window or else the offscreen one; the host takes no mouse
    // events and holds no modifier keys of its own.
    int32_t GetType() override { return AAX_eViewContainer_Type_HWND; }
    void* GetPtr() override
    {
        return mNativeWindow != nullptr ? mNativeWindow : mWindow.systemWindow();
    }
    AAX_Result GetModifiers(uint32_t* modifiers) override;
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override;
    AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override;
    AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override;

    const PluginSession& mSession;
    PluginInstance& mInstance;
    void* mNativeWindow = nullptr;
    bool mListening = false;
    double mOpenSeconds = 0.0;
    AAX_IEffectGUI* mGui = nullptr;
    VSTGUI::OffscreenWindow mWindow;
};

} // namespace calvento::host
