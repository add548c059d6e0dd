/*
 * Shapes are built from two clipped primitives, Pixel for single points and Fill for rectangles,
 * so a shape may hang over the picture's edge and just loses the part outside. Triangles and
 * outlines are made of one-pixel strips, round shapes test each pixel's distance from the centre.
 * Nothing is antialiased, so no colours arise beyond those passed in.
 */
#include "tools/picgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace picgen {

QImage NewPicture(int width, int height, QRgb background) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

void Pixel(QImage& image, int x, int y, QRgb colour) {
    // The check matters for shapes near an edge, since setPixel needs coordinates inside the
    // image.
    if (image.rect().contains(x, y)) image.setPixel(x, y, colour);
}

void Fill(QImage& image, const QRect& rect, QRgb colour) {
    // Clipping once keeps the loops free of checks; a rectangle wholly outside becomes empty and
    // draws nothing.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, colour);
}

// Row i of a triangle whose flat side is `size` long reaches this far out.
static int Reach(int i, int size) { return std::min(i, size - 1 - i) + 1; }

// One strip per row, its length from Reach: size 5 gives 1, 2, 3, 2, 1, while size 4 gives 1, 2,
// 2, 1 and so a blunt two-pixel point.
void TriangleRight(QImage& image, int left, int top, int size, QRgb colour) {
    for (int i = 0; i < size; ++i) Fill(image, QRect(left, top + i, Reach(i, size), 1), colour);
}

void TriangleLeft(QImage& image, int right, int top, int size, QRgb colour) {
    for (int i = 0; i < size; ++i) {
        const int w = Reach(i, size);
        // `right` is the last column drawn, hence the + 1: right 10 and width 3 cover columns 8 to
        // 10.
        Fill(image, QRect(right - w + 1, top + i, w, 1), colour);
    }
}

void TriangleUp(QImage& image, int left, int bottom, int size, QRgb colour) {
    for (int i = 0; i < size; ++i) {
        const int h = Reach(i, size);
        Fill(image, QRect(left + i, bottom - h + 1, 1, h), colour);
    }
}

void TriangleDown(QImage& image, int left, int top, int size, QRgb colour) {
    for (int i = 0; i < size; ++i) Fill(image, QRect(left + i, top, 1, Reach(i, size)), colour);
}

void Disc(QImage& image, double cx, double cy, double radius, QRgb colour) {
    // The scanned box is a pixel larger than the radius so that rounding fractional centres to int
    // cuts nothing off.
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x)
            if (std::hypot(x - cx, y - cy) <= radius) Pixel(image, x, y, colour);
}

void Ring(QImage& image, double cx, double cy, double radius, QRgb colour) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            // The band is open on the inside and closed on the outside: with radius 2 around a
            // whole-number centre, the pixel at distance 2 is drawn and the one at distance 1 is
            // not.
            if (d <= radius && d > radius - 1.0) Pixel(image, x, y, colour);
        }
}

void Outline(QImage& image, const QRect& rect, QRgb colour) {
    Fill(image, QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    Fill(image, QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    Fill(image, QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    Fill(image, QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

// Dots sit where x + y is even in picture coordinates, so the four sides agree at the corners.
// Moving the rectangle by (1, 1) changes the sum by 2 and keeps the same corners dotted.
void DottedOutline(QImage& image, const QRect& rect, QRgb colour) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
        if ((x + rect.top()) % 2 == 0) Pixel(image, x, rect.top(), colour);
        if ((x + rect.bottom()) % 2 == 0) Pixel(image, x, rect.bottom(), colour);
    }
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if ((rect.left() + y) % 2 == 0) Pixel(image, rect.left(), y, colour);
        if ((rect.right() + y) % 2 == 0) Pixel(image, rect.right(), y, colour);
    }
}

void Recolour(QImage& image, QRgb from, QRgb to) {
    // Both sides are made opaque first, so a colour given without alpha, such as 0x00FF0000, still
    // matches.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000) == (from | 0xFF000000)) image.setPixel(x, y, to);
}

}  // namespace picgen
