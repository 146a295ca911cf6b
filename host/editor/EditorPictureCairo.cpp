// The picture module's code (calvento-host-pictures.so, native builds): draws a frame through
// the toolkit's Cairo context and writes it as PNG. Only its entry point is exported.

#include "host/editor/EditorPictureModule.h"

#include "platform/vstgui/cairo/CairoDrawContext.h"
#include "platform/vstgui/hostwindow/HostDrawContext.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// Returns 0, the entry point's failure value, so callers can write return Fail(...). snprintf cuts
// a long message to errorSize - 1 bytes and ends it with a zero; without a buffer the text is
// dropped and the failure still reported.
int Fail(const std::string& message, char* error, std::size_t errorSize)
{
    if (error != nullptr && errorSize > 0)
        std::snprintf(error, errorSize, "%s", message.c_str());
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
CalventoWriteEditorPicture(VSTGUI::IHostFrame* frame, const char* path, char* error,
                           std::size_t errorSize)
{
    if (frame == nullptr || path == nullptr)
        return Fail("the editor has no view to draw", error, errorSize);
    const VSTGUI::HostRect size = frame->size();
    // Rounded to whole pixels: a frame 300.4 wide gives 300, and one 0.4 wide gives 0 and is
    // refused below.
    const int width = static_cast<int>(std::lround(size.right - size.left));
    const int height = static_cast<int>(std::lround(size.bottom - size.top));
    if (width <= 0 || height <= 0)
        return Fail("the editor has no size to draw", error, errorSize);
    bool written = false;
    {
        // The inner scope ends the draw target before the PNG is written, and the outer one ends
        // the context before the font caches are released.
        VSTGUI::CairoDrawContext context(width, height);
        {
            VSTGUI::DrawContextTarget target(context);
            frame->draw(target);
        }
        written = context.writePng(path);
    }
    VSTGUI::CairoDrawContext::releaseFontCaches();
    if (!written)
        return Fail(std::string("cannot write the picture ") + path, error, errorSize);
    return 1;
}
