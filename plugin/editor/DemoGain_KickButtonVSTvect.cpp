/*
 * Draws a kick button as two joined lines instead of a bitmap, coloured by its value and pointed
 * by its direction. Mouse handling comes unchanged from the base class.
 */
#include "plugin/editor/DemoGain_KickButtonVSTvect.h"

#include "plugin/editor/EditorPalette.h"

using namespace VSTGUI;

DemoGain_KickButtonVSTvect::DemoGain_KickButtonVSTvect(const CRect& size,
                                                       IControlListener* listener, int32 tag,
                                                       CCoord heightOfOneImage, CBitmap* background,
                                                       const CPoint& offset)
    : DemoGain_KickButtonVST(size, listener, tag, heightOfOneImage, background, offset)
{
}

void DemoGain_KickButtonVSTvect::draw(CDrawContext* context)
{
    const CColor& colour = getValue() > 0.5f ? kEditorGrey : kEditorBlue;
    context->setFrameColor(colour);
    context->setFillColor(colour);
    context->setLineWidth(2);
    context->setDrawMode(kAntiAliasing);

    // An arrow head across the button: its point at one end, its arms at the other.
    const CRect& r = getViewSize();
    const CCoord inset = 1;
    // y grows downward, so direction 1 puts the point near r.top: a button from top 10 to bottom
    // 20 has its tip at y 11 and its arms at y 19. Every other direction swaps the two.
    const CCoord pointY = direction == 1 ? r.top + inset : r.bottom - inset;
    const CCoord armsY = direction == 1 ? r.bottom - inset : r.top + inset;
    const CPoint left(r.left + inset, armsY);
    const CPoint tip((r.left + r.right) / 2, pointY);
    const CPoint right(r.right - inset, armsY);
    context->drawLine(left, tip);
    // Continues from the tip, where the first line ended.
    context->lineTo(right);
    setDirty(false);
}
