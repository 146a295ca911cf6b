#pragma once

// The host SDK's support for editors whose window is a view-toolkit frame: the GUI base that
// makes the frame in the host's native window, and the frame base that also holds the
// instance's parameter interface.

#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/vstgui/vstgui.h"

// The root view of a toolkit editor: a frame in the host's parent window that also holds the
// parameter interface (borrowed). Keys that no control takes go on to the parent window.
class VSTGUI_ContentView : public VSTGUI::CFrame
{
public:
    VSTGUI_ContentView(void* parentWindow, AAX_IEffectParameters* parameters,
                       VSTGUI::VSTGUIEditorInterface* editor);

    AAX_IEffectParameters* GetEffectParameters() const { return mParameters; }

private:
    AAX_IEffectParameters* mParameters;
};

// GUI base for editors whose window is a view-toolkit frame. For a container of the
// native-window type (AAX_eViewContainer_Type_HWND) it asks the content-view factory for the
// root view; for any other type no view is made.
class AAX_CEffectGUI_VST : public AAX_CEffectGUI, public VSTGUI::VSTGUIEditorInterface
{
public:
    ~AAX_CEffectGUI_VST() override;

    // [host UI thread] The root view's width and height; 0 x 0 without one.
    AAX_Result GetViewSize(AAX_Point* size) const override;

    // The frame of the current root view, or null.
    VSTGUI::CFrame* getFrame() const override { return mContentView; }

protected:
    // The content-view factory: a new root view in `nativeWindow`, or null.
    virtual VSTGUI_ContentView* CreateContentView(void* nativeWindow);

    void CreateViewContainer() override;
    // Releases the root view, which destroys the frame and every view in it.
    void DeleteViewContainer() override;

    VSTGUI_ContentView* GetContentView() const { return mContentView; }

private:
    VSTGUI_ContentView* mContentView = nullptr;
};
