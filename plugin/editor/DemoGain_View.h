#pragma once

// The editor's root view: a frame in the host's window holding a row per companion tool
// (switch, name, preset menu), the frequency-range row and the status line, built from what the
// companion application reports. It listens to every control and keeps controls and parameters
// in step. Everything runs on the [host UI thread].

#include "platform/aax/vstgui/AAX_CEffectGUI_VST.h"
#include "plugin/link/AppCapabilities.h"
#include "plugin/protocol/ParameterIds.h"

class DemoGain_KickButtonVST;
class DemoGain_KickButtonVSTvect;
class DemoGain_MenuVST;
class DemoGain_OnOffButtonVSTvect;

class DemoGain_View : public VSTGUI_ContentView, public VSTGUI::IControlListener
{
public:
    // Builds everything before it returns: the parameters query (blocking until the companion
    // answers), "NTools" (and "maxfr" when the range row is built) written through `parameters`,
    // the frame sized and filled. All pointers are borrowed; `parameters` and `container` may
    // be null.
    DemoGain_View(void* parentWindow, AAX_IEffectParameters* parameters,
                  VSTGUI::VSTGUIEditorInterface* editor, AAX_IViewContainer* container);
    ~DemoGain_View() override;

    // Asks the companion application what it offers and fills `capabilities`, with the host's
    // sample rate from the editor object's controller. 0 on success, 1 when the exchange
    // failed (status then holds the failed step's code).
    int QueryParameters();

    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;

    // Set a control from its parameter when both exist and the read succeeds.
    void UpdateToolSwitch(int tool);
    void UpdatePresetMenu(int tool);
    void UpdateRangeSwitch();
    void UpdateMinField();
    void UpdateMaxField();
    // The status line from the link status and "Comm".
    void UpdateStatusLine();

    const calvento::AppCapabilities& Capabilities() const { return capabilities; }

private:
    // The host's sample rate from the editor object's controller; 0 when it gives none.
    float QuerySampleRate();
    void BuildTitleLogoAndStatus();
    void BuildToolRows();
    void BuildRangeRow();
    void ApplyQueryFailure();

    double ReadParameter(const char* id, double fallback) const;
    void SetFieldHertz(VSTGUI::CTextEdit* field, const char* id, double hertz);
    void CommitMinField(double hertz);
    void CommitMaxField(double hertz);

    AAX_IViewContainer* viewContainer;
    calvento::AppCapabilities capabilities;

    VSTGUI::CTextLabel* titleLabel = nullptr;
    DemoGain_KickButtonVST* logoButton = nullptr;
    VSTGUI::CTextLabel* statusLabel = nullptr;
    DemoGain_OnOffButtonVSTvect* toolSwitches[calvento::kToolCount] = {};
    VSTGUI::CTextLabel* toolLabels[calvento::kToolCount] = {};
    DemoGain_MenuVST* presetMenus[calvento::kToolCount] = {};
    DemoGain_OnOffButtonVSTvect* rangeSwitch = nullptr;
    VSTGUI::CTextLabel* rangeFromLabel = nullptr;
    VSTGUI::CTextLabel* rangeToLabel = nullptr;
    VSTGUI::CTextEdit* minField = nullptr;
    VSTGUI::CTextEdit* maxField = nullptr;
    DemoGain_KickButtonVSTvect* minUpButton = nullptr;
    DemoGain_KickButtonVSTvect* minDownButton = nullptr;
    DemoGain_KickButtonVSTvect* maxUpButton = nullptr;
    DemoGain_KickButtonVSTvect* maxDownButton = nullptr;
};
