/*
 * Manages the lifetime of a toolkit root view inside the host's window. CreateViewContainer gets
 * the view from the CreateContentView factory, which derived classes override, and
 * DeleteViewContainer gives it up. A null view is a normal state, reported as size 0 x 0.
 */
#include "platform/aax/vstgui/AAX_CEffectGUI_VST.h"

VSTGUI_ContentView::VSTGUI_ContentView(void* parentWindow, AAX_IEffectParameters* parameters,
                                       VSTGUI::VSTGUIEditorInterface* editor)
    : VSTGUI::CFrame(VSTGUI::CRect(0, 0, 0, 0), parentWindow, editor), mParameters(parameters)
{
}

AAX_CEffectGUI_VST::~AAX_CEffectGUI_VST()
{
    DeleteViewContainer();
}

AAX_Result AAX_CEffectGUI_VST::GetViewSize(AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    if (mContentView != nullptr)
    {
        const VSTGUI::CRect rect = mContentView->getViewSize();
        size->horz = static_cast<float>(rect.getWidth());
        size->vert = static_cast<float>(rect.getHeight());
    }
    return AAX_SUCCESS;
}

VSTGUI_ContentView* AAX_CEffectGUI_VST::CreateContentView(void*)
{
    return nullptr;
}

void AAX_CEffectGUI_VST::CreateViewContainer()
{
    // A second call keeps the existing view rather than replacing and leaking it.
    if (GetViewContainerType() != AAX_eViewContainer_Type_HWND || mContentView != nullptr)
        return;
    mContentView = CreateContentView(GetViewContainerPtr());
}

void AAX_CEffectGUI_VST::DeleteViewContainer()
{
    if (mContentView == nullptr)
        return;
    VSTGUI_ContentView* view = mContentView;
    // Cleared before the release, so getFrame answers null while the view is being torn down.
    mContentView = nullptr;
    view->forget();
}
