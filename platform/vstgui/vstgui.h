#pragma once

// Everything an editor uses from the view toolkit, in one include.

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/IControlListener.h"
#include "platform/vstgui/VSTGUIEditorInterface.h"
