#pragma once

// An open editor of one plug-in instance, as a workstation holds it, but headless: the GUI
// object made through the plug-in's GUI factory, bound to the instance's parameter model and
// host, and handed a view container of the native-window type whose window is an offscreen
// one of this program (VSTGUI::OffscreenWindow). The host talks to the editor only through
// AAX_IEffectGUI and to its frame only through the window seam (platform/vstgui/HostWindow.h).
// [host UI thread]

#include "host/EditorLayout.h"
#include "host/PluginInstance.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/OffscreenWindow.h"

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
    static std::unique_ptr<PluginEditor> Open(const PluginSession& session,
                                              PluginInstance& instance, std::string& error);
    // Takes the view container away and releases the GUI object.
    ~PluginEditor() override;
    PluginEditor(const PluginEditor&) = delete;
    PluginEditor& operator=(const PluginEditor&) = delete;

    void timer();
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

    EditorLayout layout() const;
    // A PNG picture of the editor at its frame's size. False with a message when it cannot be
    // written; `supported` false (and nothing written) where this build draws no pictures.
    bool writePng(const std::string& path, bool& supported, std::string& error) const;

private:
    PluginEditor(PluginInstance& instance) : mInstance(instance) {}

    // AAX_IViewContainer: the offscreen window; the host takes no mouse events and holds no
    // modifier keys of its own.
    int32_t GetType() override { return AAX_eViewContainer_Type_HWND; }
    void* GetPtr() override { return mWindow.systemWindow(); }
    AAX_Result GetModifiers(uint32_t* modifiers) override;
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override;
    AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override;
    AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override;

    PluginInstance& mInstance;
    AAX_IEffectGUI* mGui = nullptr;
    VSTGUI::OffscreenWindow mWindow;
};

} // namespace calvento::host
