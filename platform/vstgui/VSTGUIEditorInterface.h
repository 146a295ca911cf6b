#pragma once

// The editor object a frame belongs to.

namespace VSTGUI
{

class CFrame;

class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;

    // The editor's frame, or null while it has none.
    virtual CFrame* getFrame() const { return mFrame; }

protected:
    CFrame* mFrame = nullptr;
};

} // namespace VSTGUI
