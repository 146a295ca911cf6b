#include "plugin/editor/DemoGain_GUI.h"

#include <new>

AAX_IEffectGUI* DemoGain_GUI::Create()
{
    return new (std::nothrow) DemoGain_GUI();
}
