#include "plugin/editor/LogoBitmap.h"

#include <new>

namespace
{

// Released by the library's static destruction, when the library is unloaded.
struct SharedLogo
{
    ~SharedLogo()
    {
        if (bitmap != nullptr)
            bitmap->forget();
    }
    VSTGUI::CBitmap* bitmap = nullptr;
};

SharedLogo gLogo;

} // namespace

void MakeSharedLogoBitmap()
{
    if (gLogo.bitmap == nullptr)
        gLogo.bitmap =
            new (std::nothrow) VSTGUI::CBitmap(VSTGUI::CResourceDescription(kLogoResourceId));
}

VSTGUI::CBitmap* SharedLogoBitmap()
{
    return gLogo.bitmap;
}
