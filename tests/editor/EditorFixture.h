#pragma once

// An open editor as a host holds it: the parameter model behind a host that applies values and
// tells the editor, the editor object, a view container whose window is an offscreen one, and
// a scripted companion on a loopback port answering the parameters query.

#include "host/driver/HostController.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"
#include "platform/vstgui/vstgui.h"
#include "plugin/editor/DemoGain_GUI.h"
#include "plugin/editor/DemoGain_View.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "tests/support/TestPeer.h"

#include <memory>
#include <string>
#include <vector>

namespace calvento::test
{

// A host's view container: type 3 with an offscreen window, or with a native window when one
// is given. It declines every mouse event unless told to take them, and records what it was
// offered.
class TestViewContainer : public AAX_IViewContainer
{
public:
    int32_t GetType() override { return AAX_eViewContainer_Type_HWND; }
    void* GetPtr() override
    {
        return nativeWindow != nullptr ? nativeWindow : window.systemWindow();
    }
    AAX_Result GetModifiers(uint32_t* modifiers) override
    {
        if (modifiers == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *modifiers |= hostModifiers;
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override
    {
        return Offer("down", id, modifiers);
    }
    AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) override
    {
        return Offer("drag", id, modifiers);
    }
    AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) override
    {
        return Offer("up", id, modifiers);
    }

    VSTGUI::OffscreenWindow window;
    void* nativeWindow = nullptr; // a window handle on Windows
    bool takeEvents = false;
    uint32_t hostModifiers = 0;
    std::vector<std::string> offered; // "down Par1 16", in order

private:
    AAX_Result Offer(const char* what, AAX_CParamID id, uint32_t modifiers)
    {
        offered.push_back(std::string(what) + " " + id + " " + std::to_string(modifiers));
        return takeEvents ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
    }
};

// The companion's answer for `tools` tools; tool i gets presetCounts[i] presets named
// "<tool>-p<k>".
std::string CapabilitiesAnswer(const std::vector<std::string>& tools,
                               const std::vector<int>& presetCounts, const std::string& version,
                               const std::string& rangeMax);

class OpenEditor
{
public:
    // Builds the editor against a peer answering `answer` (none: nobody listens), the host at
    // `sampleRate`, applying values at once unless `deferred`, in `nativeWindow` when given
    // (else in the container's offscreen window).
    explicit OpenEditor(const std::string& answer, float sampleRate = 44100.0f,
                        bool deferred = false, void* nativeWindow = nullptr);
    ~OpenEditor();

    // Closes and opens the editor again, as a user does; the model keeps its values.
    void Reopen();

    DemoGain_View& view() const;
    double value(const char* id) const;
    void set(const char* id, double value);
    // The views of the frame in drawing order.
    std::vector<VSTGUI::CView*> views() const;
    // The control with `tag`, or null.
    VSTGUI::CControl* control(int tag) const;
    VSTGUI::CTextLabel* statusLine() const;

    void click(double x, double y, int buttons = VSTGUI::kLButton);

    calvento::host::HostController host;
    TestViewContainer container;
    std::unique_ptr<TestPeer> peer;
    AAX_CEffectParameters* parameters = nullptr;
    DemoGain_GUI* gui = nullptr;

private:
    void Open();
    std::string mService;
};

} // namespace calvento::test
