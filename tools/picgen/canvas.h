// Pixel-exact drawing helpers for pictures in the sixteen VGA colours:
// shapes are set pixel by pixel so that they come out symmetric and crisp.
#pragma once
#include <QImage>
#include <QRect>

namespace picgen {

QImage NewPicture(int width, int height, QRgb background);

void Fill(QImage& image, const QRect& rect, QRgb colour);
void Pixel(QImage& image, int x, int y, QRgb colour);

// Filled triangles with one point in a direction; `size` is the length of
// the flat side in pixels (odd sizes have a one-pixel point).
void TriangleRight(QImage& image, int left, int top, int size, QRgb colour);
void TriangleLeft(QImage& image, int right, int top, int size, QRgb colour);
void TriangleUp(QImage& image, int left, int bottom, int size, QRgb colour);
void TriangleDown(QImage& image, int left, int top, int size, QRgb colour);

// A filled disc and a one-pixel ring around (cx, cy).
void Disc(QImage& image, double cx, double cy, double radius, QRgb colour);
void Ring(QImage& image, double cx, double cy, double radius, QRgb colour);

// One-pixel outline, and the dotted outline of a focus frame.
void Outline(QImage& image, const QRect& rect, QRgb colour);
void DottedOutline(QImage& image, const QRect& rect, QRgb colour);

// Every pixel of one colour changed to another.
void Recolour(QImage& image, QRgb from, QRgb to);

}  // namespace picgen
