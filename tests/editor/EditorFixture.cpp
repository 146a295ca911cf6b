/*
 * Builds a complete editor for the tests and drives it. The constructor starts a scripted peer or
 * picks a port without a listener, then joins the parameter model to the host controller and opens
 * the GUI on both. The host's update listener passes parameter changes to the GUI that is open at
 * the time, so a value set in the model finds its way back to the controls. Closing goes the other
 * way round: listener, GUI, model.
 */
#include "tests/editor/EditorFixture.h"

#include "platform/net/Listener.h"

namespace calvento::test
{

// Joins the JSON by hand without escaping, so names and version must need none; rangeMax goes in
// bare, as a number. A non-zero preset count needs a tool at the same index. Tools A and B with
// counts 1 and 2 give the presets [["A-p0"],["B-p0","B-p1"]].
std::string CapabilitiesAnswer(const std::vector<std::string>& tools,
                               const std::vector<int>& presetCounts, const std::string& version,
                               const std::string& rangeMax)
{
    std::string answer = "{\"version\":\"" + version + "\",\"tools\":[";
    for (std::size_t i = 0; i < tools.size(); ++i)
        answer += (i == 0 ? "\"" : ",\"") + tools[i] + "\"";
    answer += "],\"presets\":[";
    for (std::size_t i = 0; i < presetCounts.size(); ++i)
    {
        answer += i == 0 ? "[" : ",[";
        for (int k = 0; k < presetCounts[i]; ++k)
            answer += (k == 0 ? "\"" : ",\"") + tools[i] + "-p" + std::to_string(k) + "\"";
        answer += "]";
    }
    answer += "],\"rangeMax\":" + rangeMax + "}";
    return answer;
}

OpenEditor::OpenEditor(const std::string& answer, float sampleRate, bool deferred,
                       void* nativeWindow)
    : host(sampleRate)
{
    container.nativeWindow = nativeWindow;
    if (!answer.empty())
    {
        PeerScript script;
        script.pieces = {answer};
        peer = std::make_unique<TestPeer>(script, 0, true);
        mService = peer->service();
    }
    else
    {
        // A port that nobody listens on: take an ephemeral one and let it go again.
        net::Listener probe;
        probe.open(0, false);
        mService = std::to_string(probe.port());
    }
    parameters = DemoDelay_Parameters::Create();
    host.attach(parameters);
    if (deferred)
        host.setMode(calvento::host::HostController::Mode::Deferred);
    // Comes after attach and setMode, so that whatever the model sends to the host meets an
    // attached model and the chosen mode.
    parameters->Initialize(&host, &host);
    host.setUpdateListener(
        [this](const char* id)
        {
            // Null until Open has created the GUI, and again while Reopen closes the old one;
            // updates arriving then are dropped.
            if (gui != nullptr)
                gui->ParameterUpdated(id);
        });
    Open();
}

OpenEditor::~OpenEditor()
{
    // Removed first, so that nothing set off by the teardown reaches a GUI that is closing.
    host.setUpdateListener(nullptr);
    if (gui != nullptr)
    {
        gui->Uninitialize();
        gui->Release();
    }
    parameters->Release();
}

void OpenEditor::Open()
{
    gui = static_cast<DemoGain_GUI*>(DemoGain_GUI::Create());
    gui->Initialize(&host, parameters);
    // The endpoint must be known before the container gives the GUI a window to work in.
    gui->SetCompanionEndpoint({"127.0.0.1", mService});
    gui->SetViewContainer(&container);
}

void OpenEditor::Reopen()
{
    DemoGain_GUI* old = gui;
    // Cleared before the old GUI closes, so the update listener cannot call into it. Host, model
    // and peer stay, which is why the values survive.
    gui = nullptr;
    old->Uninitialize();
    old->Release();
    Open();
}

DemoGain_View& OpenEditor::view() const
{
    return *dynamic_cast<DemoGain_View*>(gui->getFrame());
}

double OpenEditor::value(const char* id) const
{
    // Lies outside the normalized range 0 to 1, so a lookup that writes nothing shows up as -1.
    double v = -1.0;
    parameters->GetParameterNormalizedValue(id, &v);
    return v;
}

void OpenEditor::set(const char* id, double v)
{
    parameters->SetParameterNormalizedValue(id, v);
}

std::vector<VSTGUI::CView*> OpenEditor::views() const
{
    std::vector<VSTGUI::CView*> result;
    for (VSTGUI::int32 i = 0; i < view().getNbViews(); ++i)
        result.push_back(view().getView(i));
    return result;
}

VSTGUI::CControl* OpenEditor::control(int tag) const
{
    for (VSTGUI::CView* v : views())
        if (auto* c = dynamic_cast<VSTGUI::CControl*>(v); c != nullptr && c->getTag() == tag)
            return c;
    return nullptr;
}

VSTGUI::CTextLabel* OpenEditor::statusLine() const
{
    // The status line is the third view: title, logo, status.
    return dynamic_cast<VSTGUI::CTextLabel*>(view().getView(2));
}

void OpenEditor::click(double x, double y, int buttons)
{
    // Press and release get a point each, because the handlers take it by reference and may change
    // it.
    VSTGUI::CPoint where(x, y);
    view().onMouseDown(where, VSTGUI::CButtonState(buttons));
    VSTGUI::CPoint release(x, y);
    view().onMouseUp(release, VSTGUI::CButtonState(buttons));
}

} // namespace calvento::test
