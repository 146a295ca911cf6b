#pragma once

// A control listener for tests: keeps what it heard as short texts, e.g. "begin 7",
// "value 7 1", "end 7" (tag, then the value).

#include "platform/vstgui/CControl.h"
#include "platform/vstgui/IControlListener.h"

#include <sstream>
#include <string>
#include <vector>

class ControlEvents : public VSTGUI::IControlListener
{
public:
    void valueChanged(VSTGUI::CControl* control) override
    {
        std::ostringstream text;
        text << "value " << control->getTag() << " " << control->getValue();
        heard.push_back(text.str());
    }
    void controlBeginEdit(VSTGUI::CControl* control) override
    {
        heard.push_back("begin " + std::to_string(control->getTag()));
    }
    void controlEndEdit(VSTGUI::CControl* control) override
    {
        heard.push_back("end " + std::to_string(control->getTag()));
    }

    std::vector<std::string> heard;
};
