#pragma once

// The seam between a frame and a window that lives in another module: a host program hands a
// plug-in's editor an IHostWindow* as its native window, and the plug-in's frame registers an
// IHostFrame with it. Both sides compile these declarations from this one header and share
// nothing else: every call goes through a vtable of these interfaces, and every argument is a
// plain value, a C string or another interface of this header, valid for the call only. Neither
// side ever sees, casts or frees the other's objects, so each module may hold its own copy of
// the toolkit. [host UI thread]

#include <cstddef>
#include <cstdint>

namespace VSTGUI
{

struct HostRect
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct HostColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

struct HostFont
{
    const char* name = "";
    double size = 0;
    int32_t style = 0; // CTxtFace bits
};

// Where a frame draws for the host: each call carries its whole state.
class IHostDrawTarget
{
public:
    virtual void fillRect(const HostRect& rect, HostColor color) = 0;
    virtual void strokeRect(const HostRect& rect, HostColor color, double lineWidth,
                            bool antiAlias) = 0;
    virtual void line(double x0, double y0, double x1, double y1, HostColor color, double lineWidth,
                      bool antiAlias) = 0;
    // align: CHoriTxtAlign; the text is centred vertically in rect.
    virtual void text(const char* utf8, const HostRect& rect, const HostFont& font, HostColor color,
                      int32_t align) = 0;
    // The part of a PNG picture that starts at (offsetX, offsetY), copied into dest.
    virtual void image(const uint8_t* png, size_t size, const HostRect& dest, double offsetX,
                       double offsetY) = 0;

protected:
    ~IHostDrawTarget() = default;
};

// One view of a frame, as a plain description.
struct HostViewInfo
{
    const char* className = "";  // the view's own class
    const char* kind = "";       // the toolkit class it is: CTextLabel, CTextEdit, COptionMenu,
                                 // COnOffButton, CKickButton, CControl or CView
    const char* identifier = ""; // the parameter the control stands for; "" for none
    HostRect rect;
    bool isControl = false;
    int32_t tag = 0;
    float value = 0;
    float minimum = 0;
    float maximum = 0;
    bool hasText = false; // labels, fields and menus
    const char* text = "";
    HostFont font;
    HostColor fontColor;
    HostColor backColor;
    HostColor frameColor;
    int32_t align = 0;
    const char* const* entries = nullptr; // menus: entryCount entry texts
    int32_t entryCount = 0;
    double bitmapWidth = 0; // 0 x 0 without a background bitmap
    double bitmapHeight = 0;
};

class IHostViewSink
{
public:
    virtual void view(const HostViewInfo& info) = 0;

protected:
    ~IHostViewSink() = default;
};

// What the host can ask of the frame that lives in its window. Mouse and key results are the
// toolkit's (CMouseEventResult; 1 or kKeyNotTaken for keys); buttons are CButton bits.
class IHostFrame
{
public:
    virtual HostRect size() = 0;
    virtual HostColor backgroundColor() = 0;
    virtual int32_t mouseDown(double x, double y, int32_t buttons) = 0;
    virtual int32_t mouseMoved(double x, double y, int32_t buttons) = 0;
    virtual int32_t mouseUp(double x, double y, int32_t buttons) = 0;
    virtual int32_t keyDown(int32_t key) = 0;
    // Ends the text editing the frame opened (startTextEdit): with the typed text, or without a
    // change. False when no field is in text editing.
    virtual bool commitText(const char* utf8) = 0;
    virtual bool cancelTextEdit() = 0;
    // The background, then every view in drawing order.
    virtual void draw(IHostDrawTarget& target) = 0;
    // Every view in drawing order.
    virtual void describe(IHostViewSink& sink) = 0;

protected:
    ~IHostFrame() = default;
};

// The window a host hands a frame (the native-window pointer of its view container).
class IHostWindow
{
public:
    // A frame registers itself when it is made in the window and unregisters with null when it
    // goes; the window calls it only in between.
    virtual void attachFrame(IHostFrame* frame) = 0;
    // The rectangle (frame coordinates) needs drawing.
    virtual void invalidRect(const HostRect& rect) = 0;
    // Shows the menu of control `tag` and answers the chosen entry's index, or -1 when it was
    // dismissed.
    virtual int32_t popupMenu(int32_t tag, const char* const* entries, int32_t entryCount,
                              int32_t current) = 0;
    // The field of `tag` (field: a token telling fields apart, never dereferenced) asks for
    // text editing over rect, starting from text; it ends with IHostFrame::commitText or
    // cancelTextEdit, after which endTextEdit follows.
    virtual void startTextEdit(const void* field, int32_t tag, const char* text,
                               const HostRect& rect) = 0;
    virtual void endTextEdit(const void* field) = 0;
    // A key that no view took.
    virtual void forwardKeyToParent(int32_t key) = 0;
    // The frame's rectangle changed (frame coordinates of the window's content).
    virtual void setSize(const HostRect& size) = 0;

protected:
    ~IHostWindow() = default;
};

} // namespace VSTGUI
