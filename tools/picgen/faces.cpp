/*
 * Draws button faces from the outside in: black outline, bevel, the caller's contents, and the
 * dotted focus frame on top. The state decides whether the face looks raised or sunken, and a
 * sunken face also shifts its contents by one pixel. Widths of 60 and more get a thicker bevel and
 * a deeper focus frame.
 */
#include "tools/picgen/faces.h"

#include "tools/picgen/canvas.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"

namespace picgen {
namespace {

bool IsLarge(int width) { return width >= 60; }

// Ring 0 is the outline, so the bevel starts at 1 and works inwards. The bottom and right strips
// are drawn second and therefore own the corners they share with the top and left ones.
void Bevel(QImage& image, int bevel, QRgb topLeft, QRgb bottomRight) {
    const int w = image.width(), h = image.height();
    for (int i = 1; i <= bevel; ++i) {
        Fill(image, QRect(i, i, w - 2 * i, 1), topLeft);
        Fill(image, QRect(i, i, 1, h - 2 * i), topLeft);
        Fill(image, QRect(i, h - 1 - i, w - 2 * i, 1), bottomRight);
        Fill(image, QRect(w - 1 - i, i, 1, h - 2 * i), bottomRight);
    }
}

// Must follow the outline, whose four corner pixels it sets back to the background.
void RoundCorners(QImage& image) {
    const int r = image.width() - 1, b = image.height() - 1;
    for (QPoint p : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) Pixel(image, p.x(), p.y(), vga::Silver);
}

void Lamp(QImage& image, int left, int top, bool lit) {
    const QRgb body = lit ? vga::Red : vga::Maroon;
    // Two overlapping bars, 8 x 4 and 10 x 2, make a black shape with its corners missing; the 8 x
    // 2 body leaves a one-pixel rim.
    Fill(image, QRect(left + 1, top, 8, 4), vga::Black);
    Fill(image, QRect(left, top + 1, 10, 2), vga::Black);
    Fill(image, QRect(left + 1, top + 1, 8, 2), body);
    if (lit) {
        Pixel(image, left + 2, top + 1, vga::White);
        Pixel(image, left + 3, top + 1, vga::Yellow);
    }
}

}  // namespace

FaceLayout LayoutFor(int width, int height) {
    if (IsLarge(width)) return {width / 2, 14, height - 14};
    return {width / 2, 10, height - 12};
}

QImage DrawFace(int width, int height, FaceState state, const FaceContents& contents) {
    QImage image = NewPicture(width, height, vga::Silver);
    Outline(image, image.rect(), vga::Black);
    RoundCorners(image);
    // Checked sinks like Pressed, but gets no focus frame below.
    const bool pushed = state == FaceState::Pressed || state == FaceState::Checked;
    const int bevel = IsLarge(width) ? 2 : 1;
    if (pushed)
        Bevel(image, bevel, vga::Grey, vga::Silver);
    else
        Bevel(image, bevel, vga::White, vga::Grey);
    const QPoint offset = pushed ? QPoint(1, 1) : QPoint(0, 0);
    // The callback must add the offset itself; the face does not move what it draws.
    contents(image, offset, pushed);
    if (state == FaceState::Pressed || state == FaceState::Focused) {
        // Large faces are inset by 4 and small ones by 2: on a 60 x 40 face the frame is 52 x 32
        // at (4, 4), or at (5, 5) when pressed.
        const int inset = IsLarge(width) ? bevel + 2 : bevel + 1;
        DottedOutline(image, QRect(inset, inset, width - 2 * inset, height - 2 * inset).translated(offset),
                      vga::Black);
    }
    return image;
}

QImage DrawLampFace(int width, int height, FaceState state, const char* label) {
    // The callback's last argument is DrawFace's `pushed`, so the lamp is lit for Pressed and
    // Checked and dark otherwise.
    return DrawFace(width, height, state, [&](QImage& image, QPoint o, bool lit) {
        const int centre = width / 2;
        Lamp(image, centre - 5 + o.x(), 6 + o.y(), lit);
        DrawTextCentred(image, centre + o.x(), 15 + o.y(), label, vga::Black);
    });
}

}  // namespace picgen
