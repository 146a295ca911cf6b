/*
 * Reads and writes images through the Windows Imaging Component. Both functions open a COM scope,
 * build a chain of WIC objects held in ComRefs, and report failure of any step as false.
 * decodePng() delivers premultiplied pixels, the form PixelCanvas::drawImage() expects, and
 * changes its output to a picture only once all of it has been read.
 */
#include "platform/vstgui/win/WicImage.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <string>

namespace VSTGUI::win
{
namespace
{

// COM for the duration of one call; a thread already set up in another apartment model keeps
// it.
class ComScope
{
public:
    ComScope() : mResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        // Success includes the case where COM was already set up on this thread, and each success
        // needs its own CoUninitialize. A refused apartment change is a failure and must not be
        // balanced.
        if (SUCCEEDED(mResult))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT mResult;
};

// Releases a COM interface when it goes out of scope.
template <typename T> class ComRef
{
public:
    ComRef() = default;
    ~ComRef()
    {
        if (mPointer != nullptr)
            mPointer->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const { return mPointer; }
    T* get() const { return mPointer; }
    // For calls that return an interface through a pointer. The old pointer is overwritten without
    // a Release, so use this only on an empty ComRef.
    T** out() { return &mPointer; }

private:
    T* mPointer = nullptr;
};

bool makeFactory(ComRef<IWICImagingFactory>& factory)
{
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out())));
}

// Reads the path in the system's ANSI code page, not as UTF-8 like wideFromUtf8(). Empty on
// failure.
std::wstring widePath(const char* path)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

} // namespace

bool decodePng(const void* bytes, size_t size, BgraImage& image)
{
    // Cleared first, so every failure leaves an empty image, which BitmapCache relies on.
    image = BgraImage();
    // WIC takes the size as a DWORD; the limit keeps the cast below from cutting it.
    if (bytes == nullptr || size == 0 || size > 0x7fffffff)
        return false;
    // Declared before the interfaces so that it is destroyed last: they must be released before
    // COM is shut down.
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
    // Evaluation stops at the first failure, so each step can use the pointers filled by the ones
    // before it. The stream reads the caller's bytes in place, and they outlast it here. Only the
    // first frame is used, converted to premultiplied BGRA whatever its stored format.
    if (!makeFactory(factory) || FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)),
                                            static_cast<DWORD>(size))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) ||
        FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    UINT width = 0;
    UINT height = 0;
    // The limit also keeps the byte count in range: 16384 * 16384 * 4 is 2^30, which fits a UINT.
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return false;
    BgraImage decoded;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.pixels.resize(static_cast<size_t>(width) * height);
    // A null rectangle means the whole picture; rows are width * 4 bytes without padding, matching
    // BgraImage::at().
    if (FAILED(converter->CopyPixels(nullptr, width * 4,
                                     static_cast<UINT>(decoded.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(decoded.pixels.data()))))
        return false;
    image = std::move(decoded);
    return true;
}

bool writePng(const BgraImage& image, const char* path)
{
    if (image.empty() || path == nullptr)
        return false;
    const std::wstring wide = widePath(path);
    if (wide.empty())
        return false;
    // Before the interfaces here too, so that it outlives them.
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    const UINT stride = static_cast<UINT>(image.width) * 4;
    // SetPixelFormat may replace format with one the encoder prefers; the pixels would then be
    // misread, so a change counts as failure. The frame has to be committed before the encoder,
    // and the file is complete only after both.
    if (!makeFactory(factory) || FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) ||
        FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
        FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA ||
        FAILED(frame->WritePixels(
            static_cast<UINT>(image.height), stride, stride * static_cast<UINT>(image.height),
            reinterpret_cast<BYTE*>(const_cast<uint32_t*>(image.pixels.data())))) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return false;
    return true;
}

} // namespace VSTGUI::win
