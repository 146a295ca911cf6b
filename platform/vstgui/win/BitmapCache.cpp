/*
 * Decodes a bitmap's PNG bytes on the first request and serves later ones from the map, pairing
 * each remember() with a forget() in the destructor.
 */
#include "platform/vstgui/win/BitmapCache.h"

#include "platform/vstgui/win/WicImage.h"

namespace VSTGUI::win
{

BitmapCache::~BitmapCache()
{
    for (auto& entry : mImages)
        entry.first->forget();
}

const BgraImage* BitmapCache::image(CBitmap* bitmap)
{
    auto found = mImages.find(bitmap);
    if (found == mImages.end())
    {
        BgraImage decoded;
        const auto& bytes = bitmap->getPngBytes();
        // A failed decode leaves the image empty, and that is cached too, so bad bytes are tried
        // once.
        decodePng(bytes.data(), bytes.size(), decoded);
        bitmap->remember();
        found = mImages.emplace(bitmap, std::move(decoded)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}

} // namespace VSTGUI::win
