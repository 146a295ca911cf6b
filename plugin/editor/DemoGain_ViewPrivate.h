#pragma once

// Shared by the files of DemoGain_View only: building and the query (DemoGain_View.cpp),
// control to parameter (DemoGain_ViewControls.cpp), parameter to control and the status line
// (DemoGain_ViewUpdates.cpp).

#include "plugin/editor/DemoGain_KickButtonVST.h"
#include "plugin/editor/DemoGain_KickButtonVSTvect.h"
#include "plugin/editor/DemoGain_MenuVST.h"
#include "plugin/editor/DemoGain_OnOffButtonVSTvect.h"
#include "plugin/editor/DemoGain_View.h"
#include "plugin/editor/EditorTags.h"

namespace demogain_view
{

constexpr double kMinDistance = 20.0; // Hz between the bounds at least

} // namespace demogain_view
