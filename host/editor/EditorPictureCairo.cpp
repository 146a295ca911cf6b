#include "host/editor/EditorPicture.h"

#include "platform/vstgui/cairo/CairoDrawContext.h"
#include "platform/vstgui/hostwindow/HostDrawContext.h"

#include <cmath>

namespace calvento::host
{

bool EditorPicturesSupported()
{
    return true;
}

bool WriteEditorPicture(VSTGUI::IHostFrame& frame, const std::string& path, std::string& error)
{
    const VSTGUI::HostRect size = frame.size();
    const int width = static_cast<int>(std::lround(size.right - size.left));
    const int height = static_cast<int>(std::lround(size.bottom - size.top));
    if (width <= 0 || height <= 0)
    {
        error = "the editor has no size to draw";
        return false;
    }
    bool written = false;
    {
        VSTGUI::CairoDrawContext context(width, height);
        {
            VSTGUI::DrawContextTarget target(context);
            frame.draw(target);
        }
        written = context.writePng(path);
    }
    VSTGUI::CairoDrawContext::releaseFontCaches();
    if (!written)
        error = "cannot write the picture " + path;
    return written;
}

} // namespace calvento::host
