/*
 * Draws through CairoDrawContext into image surfaces in memory and judges the result by its
 * pixels. Most of the input is made on the spot: a labelled frame, an overlong text, a small PNG
 * encoded in memory and a few junk bytes. The first test also goes through a file, writing the
 * picture out and loading it again with cairo. An environment registered with the test framework
 * drops the font caches once the tests have run.
 */
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/cairo/CairoDrawContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace
{

// One colour with channels from 0 to 255, kept as int so that a failed comparison prints numbers
// and not characters.
struct Pixel
{
    int red, green, blue, alpha;
    bool operator==(const Pixel& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

// Lets the test framework print a Pixel when a check fails. It has to stay in the namespace of
// Pixel to be found.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.red << ", " << p.green << ", " << p.blue << ", " << p.alpha << ")";
}

// Reads one pixel of an opaque ARGB32 image surface.
Pixel pixelAt(cairo_surface_t* image, int x, int y)
{
    // Drawing may still be pending in cairo, so it is flushed before the memory is read directly.
    cairo_surface_flush(image);
    // Rows are stride bytes apart, which may be more than 4 * width.
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    uint32_t argb;
    // ARGB32 is one 32-bit number in the machine's own byte order. Copying it whole lets the
    // shifts below work on either order.
    std::memcpy(&argb, row + 4 * x, 4);
    // Cairo stores colours multiplied by alpha, so these are the plain colours only where alpha is
    // 255.
    return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff), int(argb >> 24)};
}

// Cairo hands over the PNG in pieces, one call after another, so each piece is appended to the
// vector passed as closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// An opaque PNG of two stacked frames, each 4 x 2: red above, green below.
std::vector<uint8_t> twoFramePng()
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 4, 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 0, 2, 4, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes;
    cairo_surface_write_to_png_stream(image, appendBytes, &bytes);
    cairo_surface_destroy(image);
    return bytes;
}

// Cairo and fontconfig keep the fonts they have looked up for the life of the process; drop
// them at the end so the leak checker sees only what the tests themselves keep.
class CairoStaticData : public ::testing::Environment
{
public:
    void TearDown() override { CairoDrawContext::releaseFontCaches(); }
};

// The framework takes ownership of the environment and deletes it. The variable exists so that the
// registration runs during static initialisation, before the tests start.
const auto* const kCairoStaticData = ::testing::AddGlobalTestEnvironment(new CairoStaticData);

} // namespace

TEST(CairoDrawContext, WritesAPngOfTheFrameWithItsBackground)
{
    const CColor darkGrey(59, 59, 59, 255);
    CFrame frame(CRect(0, 0, 540, 240), nullptr, nullptr);
    frame.setBackgroundColor(darkGrey);
    auto* label = new CTextLabel(CRect(20, 20, 270, 40), "Calvento DX (ver.1.0)");
    label->setFont(CFontDesc("Arial", 18));
    label->setFontColor(CColor(183, 183, 183, 255));
    label->setBackColor(kTransparentCColor);
    label->setFrameColor(kTransparentCColor);
    label->setHoriAlign(kLeftText);
    frame.addView(label);

    CairoDrawContext context(540, 240);
    frame.draw(&context);
    // The address of the context in the name makes a clash with another run in the same folder
    // unlikely.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("calvento_vstgui_" + std::to_string(reinterpret_cast<uintptr_t>(&context)) + ".png");
    ASSERT_TRUE(context.writePng(path.string()));

    cairo_surface_t* image = cairo_image_surface_create_from_png(path.string().c_str());
    // The picture is in memory by now. Removing the file before the assertion leaves nothing
    // behind if that assertion ends the test.
    std::filesystem::remove(path);
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 540);
    EXPECT_EQ(cairo_image_surface_get_height(image), 240);
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{59, 59, 59, 255}));
    EXPECT_EQ(pixelAt(image, 539, 239), (Pixel{59, 59, 59, 255}));
    // Some text was drawn inside the label.
    bool textDrawn = false;
    for (int y = 20; y < 40 && !textDrawn; ++y)
    {
        for (int x = 20; x < 270 && !textDrawn; ++x)
        {
            // 100 lies between the red of the background (59) and that of the text (183), so faint
            // edge pixels do not count.
            textDrawn = pixelAt(image, x, y).red > 100;
        }
    }
    EXPECT_TRUE(textDrawn);
    cairo_surface_destroy(image);

    EXPECT_FALSE(context.writePng("/nonexistent-folder/picture.png"));
}

// A text too wide for its rectangle is cut at the rectangle's edges, whatever its alignment;
// nothing of it reaches the pixels around.
TEST(CairoDrawContext, TextIsClippedToItsRectangle)
{
    const CRect box(40, 10, 120, 34);
    for (CHoriTxtAlign align : {kLeftText, kCenterText, kRightText})
    {
        CairoDrawContext context(160, 44);
        context.setFont(CFontDesc("Arial", 18));
        context.setFontColor(CColor(255, 255, 255, 255));
        context.drawString("A preset name far too long for its menu \xC3\x89\xC3\xA9", box, align);
        // The background stays transparent, so a pixel with any alpha belongs to the text. The
        // inside count shows that the clipping has not removed everything.
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 160; ++x)
                if (pixelAt(context.surface(), x, y).alpha != 0)
                    ++(box.pointInside(CPoint(x, y)) ? inside : outside);
        EXPECT_GT(inside, 100) << "align " << align;
        EXPECT_EQ(outside, 0) << "align " << align;
    }
}

TEST(CairoDrawContext, KickButtonShowsTheBitmapFrameOfItsState)
{
    const std::vector<uint8_t> png = twoFramePng();
    auto* bitmap = new CBitmap(png.data(), png.size());
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 4);
    // The button is 4 x 2 and the bitmap 4 x 4, so one frame fills the button and the second
    // starts 2 rows down.
    CKickButton button(CRect(2, 2, 6, 4), nullptr, 48, 2, bitmap, CPoint(0, 0));
    bitmap->forget();

    CairoDrawContext released(8, 8);
    button.draw(&released);
    EXPECT_EQ(pixelAt(released.surface(), 3, 3), (Pixel{255, 0, 0, 255}));
    // Row 4 is just below the button. It must stay empty, or the green frame would show under the
    // red one.
    EXPECT_EQ(pixelAt(released.surface(), 3, 4), (Pixel{0, 0, 0, 0}));

    CPoint inside(3, 3);
    button.onMouseDown(inside, kLButton);
    CairoDrawContext pressed(8, 8);
    button.draw(&pressed);
    EXPECT_EQ(pixelAt(pressed.surface(), 3, 3), (Pixel{0, 255, 0, 255}));
}

TEST(CairoDrawContext, BytesThatDoNotDecodeDrawNothing)
{
    const uint8_t junk[] = {1, 2, 3};
    auto* bitmap = new CBitmap(junk, sizeof junk);
    CairoDrawContext context(4, 4);
    context.drawBitmap(bitmap, CRect(0, 0, 4, 4));
    // The second call covers a bitmap whose bytes have already failed to decode once.
    context.drawBitmap(bitmap, CRect(0, 0, 4, 4));
    bitmap->forget();
    EXPECT_EQ(pixelAt(context.surface(), 1, 1), (Pixel{0, 0, 0, 0}));
}
