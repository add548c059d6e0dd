// The activity picture: a flip-top lighter that opens, strikes and burns.
// Its flame stays inside the top-left 22 x 18 pixels, so that the two flame
// pictures 9902 and 9903, cut from the same drawing, change only the flame
// when they are copied over the burning lighter 9901.
#include <QPainter>
#include <QPainterPath>

#include "tools/picgen/canvas.h"
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"

namespace picgen {
namespace {

// The open lid reaches x 31 and the body y 38, so both end inside the 34 x 40 picture. The flame
// area stops at x 21 and y 17, short of the lid at x 24 and the body at y 22.
constexpr int kWidth = 34, kHeight = 40;
constexpr QRect kFlameArea(0, 0, 22, 18);

// Sizes are in pixels at full scale; a negative lean moves the tip left, so -2.5 puts it at x 10
// instead of 12.5.
struct Flame {
    double height;  // 0: none
    double width;
    double lean;  // sideways shift of the tip
};

// Each fill paints over the one before, so the order matters. For the body (x 3 to 24) the inside
// is 4 to 23, with white at 5 and 6 and grey at 21 to 23.
void MetalBlock(QImage& image, const QRect& r) {
    Fill(image, r, vga::Black);
    const QRect inside = r.adjusted(1, 1, -1, -1);
    Fill(image, inside, vga::Silver);
    Fill(image, QRect(inside.left() + 1, inside.top(), 2, inside.height()), vga::White);
    Fill(image, QRect(inside.right() - 2, inside.top(), 3, inside.height()), vga::Grey);
}

void Body(QImage& image) {
    MetalBlock(image, QRect(3, 22, 22, 17));
    Pixel(image, 3, 38, vga::Silver);
    Pixel(image, 24, 38, vga::Silver);
}

// The lid ends on row 22, where the body begins, so the two outlines share one black line as the
// seam.
void ClosedLid(QImage& image) {
    MetalBlock(image, QRect(3, 13, 22, 10));
    Pixel(image, 3, 13, vga::Silver);
    Pixel(image, 24, 13, vga::Silver);
    Fill(image, QRect(24, 20, 2, 4), vga::Grey);  // hinge
}

void OpenLid(QImage& image) {
    MetalBlock(image, QRect(24, 1, 8, 22));
    Pixel(image, 31, 1, vga::Silver);
}

void Chimney(QImage& image) {
    Fill(image, QRect(11, 11, 3, 3), vga::Black);  // wick
    Pixel(image, 12, 11, vga::Grey);
    MetalBlock(image, QRect(6, 13, 14, 10));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) Fill(image, QRect(8 + 4 * col, 15 + 3 * row, 2, 2), vga::Black);
    Disc(image, 21.0, 15.0, 2.2, vga::Black);  // flint wheel
    Pixel(image, 21, 15, vga::Grey);
}

// Scaling shrinks the flame towards its foot: the two side points stay at y 13 for every scale
// while the tip drops. A height of 14 puts the tip at y 0 at scale 1 and at about y 8.7 at scale
// 0.38.
QPainterPath FlamePath(const Flame& f, double scale) {
    const double cx = 12.5, base = 14.0;
    const double h = f.height * scale, w = f.width * scale, tip = cx + f.lean * scale;
    QPainterPath path;
    path.moveTo(cx - w / 2, base - 1);
    path.cubicTo(cx - w / 2, base - h * 0.55, tip - 1, base - h * 0.75, tip, base - h);
    path.cubicTo(tip + 1, base - h * 0.75, cx + w / 2, base - h * 0.55, cx + w / 2, base - 1);
    path.quadTo(cx, base + 2, cx - w / 2, base - 1);
    return path;
}

void DrawFlame(QImage& image, const Flame& f) {
    if (f.height <= 0) return;
    QPainter p(&image);
    // The right-leaning flame is 14.5 high, which puts its tip at y -0.5; the clip keeps whatever
    // is painted within the area that is later cut out.
    p.setClipRect(kFlameArea);
    p.setPen(Qt::NoPen);
    const std::pair<double, QRgb> layers[] = {{1.0, vga::Red}, {0.72, vga::Yellow}, {0.38, vga::White}};
    // Largest first, so that each smaller layer leaves a rim of the previous colour showing.
    // Antialiasing stays off, which keeps the edges in pure palette colours.
    for (const auto& [scale, colour] : layers) {
        p.setBrush(QColor(colour));
        p.drawPath(FlamePath(f, scale));
    }
}

void Sparks(QImage& image) {
    const QPoint sparks[] = {{10, 8}, {14, 7}, {17, 10}, {8, 5}, {13, 4}, {16, 5}, {11, 10}, {19, 8}};
    const QRgb colours[] = {vga::Yellow, vga::White, vga::Red, vga::Yellow};
    for (size_t i = 0; i < std::size(sparks); ++i) {
        Pixel(image, sparks[i].x(), sparks[i].y(), colours[i % 4]);
        // Sparks 0, 3 and 6 become two pixels wide.
        if (i % 3 == 0) Pixel(image, sparks[i].x() + 1, sparks[i].y(), vga::Yellow);
    }
}

// The chimney goes on after the flame and hides its foot, and the sparks go on last. Pictures made
// here differ only in flame and sparks.
QImage OpenLighter(const Flame& flame, bool sparks) {
    QImage image = NewPicture(kWidth, kHeight, vga::Silver);
    Body(image);
    OpenLid(image);
    DrawFlame(image, flame);
    Chimney(image);
    if (sparks) Sparks(image);
    return image;
}

QImage ClosedLighter() {
    QImage image = NewPicture(kWidth, kHeight, vga::Silver);
    Body(image);
    ClosedLid(image);
    return image;
}

constexpr Flame kNoFlame{0, 0, 0}, kSmall{6, 5, 0}, kFull{14, 10, 0};
constexpr Flame kLeftLean{13, 9, -2.5}, kRightLean{14.5, 8, 2};

}  // namespace

std::vector<Picture> LighterPictures() {
    const QImage burningLeft = OpenLighter(kLeftLean, false);
    const QImage burningRight = OpenLighter(kRightLean, false);
    return {
        {"9900", 4, ClosedLighter()},
        {"9901", 4, OpenLighter(kFull, false)},
        {"9902", 4, burningLeft.copy(kFlameArea)},
        {"9903", 4, burningRight.copy(kFlameArea)},
        {"9904", 4, OpenLighter(kNoFlame, false)},
        {"9905", 4, OpenLighter(kNoFlame, true)},
        {"9906", 4, OpenLighter(kSmall, false)},
        {"9907", 4, OpenLighter(kFull, false)},
    };
}

}  // namespace picgen
