#pragma once

// A picture held as its PNG bytes. The size comes from the PNG header; decoding into pixels is
// the draw context's matter. Bytes that are no PNG give a bitmap of 0 x 0 that draws nothing.

#include "platform/vstgui/CBaseObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI
{

// A picture resource of the module that holds this code (the plug-in library), by number.
struct CResourceDescription
{
    explicit CResourceDescription(int32 resourceId) : id(resourceId) {}
    int32 id;
};

class CBitmap : public CBaseObject
{
public:
    // Copies size bytes from pngBytes (null with size 0 gives an empty bitmap).
    CBitmap(const void* pngBytes, size_t size);
    // The module's PNG resource `description.id` (see ModuleResource.h); a resource that
    // cannot be found gives an empty bitmap.
    explicit CBitmap(const CResourceDescription& description);

    CCoord getWidth() const { return mWidth; }
    CCoord getHeight() const { return mHeight; }
    const std::vector<uint8_t>& getPngBytes() const { return mPngBytes; }

private:
    void readHeader();

    std::vector<uint8_t> mPngBytes;
    CCoord mWidth = 0;
    CCoord mHeight = 0;
};

} // namespace VSTGUI
