// Reads the built launcher.exe's resources through the system's resource loader and its PE
// header from the file.

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

using calvento::testing::hostPath;
using calvento::testing::readFile;

// Eight signature bytes followed by the literal's own NUL, which is why the comparison below
// passes a length of 8.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Used for the icon resources and the PE header, which store their numbers low byte first. The top
// byte is widened before its shift, since as an int a value of 128 or more would be moved into the
// sign bit.
std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// PNG stores its numbers high byte first, unlike the icon directory around it.
std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

class LauncherResources : public ::testing::Test
{
protected:
    // Maps the program as data, so none of its code runs, while the resource functions still
    // accept the handle. A failed load skips the test body, but TearDown still runs and so has to
    // check for null.
    void SetUp() override
    {
        mModule = LoadLibraryExA(hostPath(CALVENTO_LAUNCHER).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(mModule, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        if (mModule != nullptr)
            FreeLibrary(mModule);
    }

    // The bytes of one resource; empty when it is missing.
    std::string resource(WORD id, LPCSTR type) const
    {
        HRSRC found = FindResourceA(mModule, MAKEINTRESOURCEA(id), type);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(mModule, found);
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (data == nullptr)
            return {};
        // Copies by size, so zero bytes inside the resource are kept and the result stays usable
        // after the module is freed.
        return std::string(static_cast<const char*>(data), SizeofResource(mModule, found));
    }

    HMODULE mModule = nullptr;
};

TEST_F(LauncherResources, IconGroup101HoldsTwelveImagesInOrder)
{
    struct Image
    {
        unsigned size;
        unsigned bitsPerPixel;
        bool png;
    };
    const Image expected[] = {
        {768, 32, true}, {512, 32, true}, {256, 32, true}, {48, 32, false},
        {32, 32, false}, {16, 32, false}, {48, 8, false},  {32, 8, false},
        {16, 8, false},  {48, 4, false},  {32, 4, false},  {16, 4, false},
    };

    const std::string group = resource(101, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    // A 6-byte header and twelve 14-byte entries make 174 bytes. This must hold before the loop
    // indexes into the data.
    ASSERT_EQ(group.size(), 6u + 14u * 12u);
    const auto* g = reinterpret_cast<const unsigned char*>(group.data());
    EXPECT_EQ(le16(g), 0);
    EXPECT_EQ(le16(g + 2), 1);
    ASSERT_EQ(le16(g + 4), 12);

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE("image " + std::to_string(i));
        const Image& want = expected[i];
        const unsigned char* entry = g + 6 + 14 * i;
        // Width and height have one byte each, so 256 and more are stored as 0. The real size of
        // the large images is checked in their PNG header below.
        EXPECT_EQ(entry[0], want.size >= 256 ? 0u : want.size);
        EXPECT_EQ(entry[1], want.size >= 256 ? 0u : want.size);
        EXPECT_EQ(entry[2], want.bitsPerPixel == 4 ? 16u : 0u);
        EXPECT_EQ(le16(entry + 4), 1);
        EXPECT_EQ(le16(entry + 6), want.bitsPerPixel);

        // An entry in a resource ends with the id of its RT_ICON resource, where an .ico file
        // would have an offset.
        const std::string image = resource(le16(entry + 12), MAKEINTRESOURCEA(3)); // RT_ICON
        ASSERT_EQ(image.size(), le32(entry + 8));
        const auto* p = reinterpret_cast<const unsigned char*>(image.data());
        if (want.png)
        {
            // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, enough for the fixed
            // offsets read below.
            ASSERT_GT(image.size(), 33u);
            EXPECT_EQ(image.compare(0, 8, kPngSignature, 8), 0);
            EXPECT_EQ(image.compare(12, 4, "IHDR"), 0);
            EXPECT_EQ(be32(p + 16), want.size);
            EXPECT_EQ(be32(p + 20), want.size);
            EXPECT_EQ(p[24], 8); // bits per channel
            EXPECT_EQ(p[25], 6); // colour with alpha
        }
        else
        {
            ASSERT_GT(image.size(), 40u);
            EXPECT_EQ(le32(p), 40u); // BITMAPINFOHEADER
            EXPECT_EQ(le32(p + 4), want.size);
            EXPECT_EQ(le32(p + 8), 2 * want.size); // colour rows and mask rows
            EXPECT_EQ(le16(p + 14), want.bitsPerPixel);
            // Rows are padded to whole 4-byte units. For 16 pixels at 4 bits a colour row takes 8
            // bytes and a mask row 4, the palette 4 << 4 = 64, so the image has 40 + 64 + 16 * 12
            // = 296 bytes.
            const std::size_t rowBytes = (want.size * want.bitsPerPixel + 31) / 32 * 4;
            const std::size_t maskBytes = (want.size + 31) / 32 * 4;
            const std::size_t paletteBytes = want.bitsPerPixel <= 8 ? 4u << want.bitsPerPixel : 0;
            EXPECT_EQ(image.size(), 40 + paletteBytes + want.size * (rowBytes + maskBytes));
        }
    }
}

TEST_F(LauncherResources, ManifestAsksForNoElevationAndListsTheSupportedSystems)
{
    const std::string manifest = resource(1, MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_FALSE(manifest.empty());
    // A plain text search, so the manifest must keep this spelling, spacing and quoting.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    for (const char* id : {
             "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10
         })
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
            << id;
}

TEST(LauncherImage, IsAGuiSubsystemProgram)
{
    const std::string file = readFile(hostPath(CALVENTO_LAUNCHER));
    ASSERT_GT(file.size(), 0x40u);
    const auto* p = reinterpret_cast<const unsigned char*>(file.data());
    const std::uint32_t pe = le32(p + 0x3C);
    // The optional header starts 24 bytes after the PE offset, past the 4-byte signature and the
    // 20-byte file header. Its subsystem field takes bytes 68 and 69, hence the 70.
    ASSERT_LT(pe + 24 + 70, file.size());
    EXPECT_EQ(file.compare(pe, 4, std::string("PE\0\0", 4)), 0);
    const unsigned char* optional = p + pe + 24;
    EXPECT_EQ(le16(optional + 68), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

} // namespace
