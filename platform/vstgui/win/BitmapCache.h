#pragma once

// The pixels of the bitmaps a window has drawn, decoded once per bitmap (WIC, alpha kept) and
// kept while the window lives. [host UI thread]

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/win/BgraImage.h"

#include <map>

namespace VSTGUI::win
{

class BitmapCache
{
public:
    BitmapCache() = default;
    // Lets go of every bitmap it holds.
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The bitmap's pixels, premultiplied; null when its bytes do not decode. The cache holds
    // one reference to every bitmap it has seen, so the key stays that bitmap.
    const BgraImage* image(CBitmap* bitmap);

private:
    std::map<CBitmap*, BgraImage> mImages;
};

} // namespace VSTGUI::win
