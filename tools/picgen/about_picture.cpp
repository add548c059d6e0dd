// The about picture and its animation: a disc on a night-blue field under
// the product name. Frame k turns the disc by k eighths of a turn, so the
// eight frames make one full turn of the printed mark and the sheen.
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "tools/picgen/canvas.h"
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"

namespace picgen {
namespace {

// The disc spans y 10 to 102, which leaves the rows below it for the two title lines.
constexpr int kWidth = 164, kHeight = 152;
constexpr QPointF kCentre(82, 56);
constexpr double kRadius = 46;

void Sky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(0, 0, 24));
    p.fillRect(QRect(0, 0, kWidth, kHeight), sky);
}

// Paints from the rim inwards, each smaller circle covering the middle of the one before: sheen,
// silver hub, white ring, dark hole. The order matters, since the circles are filled.
void DiscSurface(QPainter& p, double turn) {
    // Conical gradients count angles counter-clockwise while QPainter::rotate turns clockwise, so
    // the sign is flipped to keep the sheen in step with the printed mark.
    QConicalGradient sheen(kCentre, -turn);
    const std::pair<double, QColor> stops[] = {
        {0.00, QColor(192, 192, 192)}, {0.05, QColor(255, 255, 255)}, {0.10, QColor(120, 255, 255)},
        {0.15, QColor(140, 255, 140)}, {0.20, QColor(255, 255, 120)}, {0.25, QColor(255, 140, 255)},
        {0.32, QColor(192, 192, 192)}, {0.55, QColor(150, 150, 150)}, {0.68, QColor(192, 192, 192)},
        {0.78, QColor(255, 255, 255)}, {0.84, QColor(140, 255, 255)}, {0.90, QColor(255, 255, 140)},
        {1.00, QColor(192, 192, 192)}};
    // The first and last stops share one colour, so no seam shows where the gradient closes.
    for (const auto& [at, colour] : stops) sheen.setColorAt(at, colour);
    p.setPen(QPen(QColor(vga::Black), 1.5));
    p.setBrush(sheen);
    p.drawEllipse(kCentre, kRadius, kRadius);
    p.setPen(QPen(QColor(vga::Grey), 1));
    p.setBrush(QColor(vga::Silver));
    p.drawEllipse(kCentre, 16, 16);
    p.setBrush(QColor(vga::White));
    p.setPen(Qt::NoPen);
    p.drawEllipse(kCentre, 11, 11);
    p.setPen(QPen(QColor(vga::Grey), 1));
    p.setBrush(QColor(0, 0, 110));
    p.drawEllipse(kCentre, 6, 6);
}

// Draws around the origin after moving it to the disc's centre, so that the rotation turns the
// mark about the hub. At turn 0 the triangle points right with its tip at x = 82 + 36 = 118, and
// the bar lies on the left; both stay between the hub's radius of 16 and the rim's 46.
void PrintedMark(QPainter& p, double turn) {
    p.save();
    p.translate(kCentre);
    p.rotate(turn);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(vga::Red));
    p.drawPolygon(QPolygonF({QPointF(22, -8), QPointF(36, 0), QPointF(22, 8)}));
    p.setBrush(QColor(vga::Navy));
    p.drawRect(QRectF(-37, -2.5, 14, 5));
    p.restore();
}

// Two of the eight stars are bright in each frame, with grey arms around them. Frame 0 lights
// stars 0 and 4, frame 1 lights 3 and 7; the pattern repeats after four frames, so the eight-frame
// loop closes without a jump.
void Stars(QImage& image, int frame) {
    const QPoint stars[] = {{12, 10}, {150, 14}, {20, 84}, {140, 92}, {30, 34}, {131, 40}, {8, 120}, {156, 126}};
    for (size_t i = 0; i < std::size(stars); ++i) {
        const bool bright = (i + frame) % 4 == 0;
        Pixel(image, stars[i].x(), stars[i].y(), bright ? vga::White : vga::Silver);
        if (bright)
            for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                Pixel(image, stars[i].x() + d.x(), stars[i].y() + d.y(), vga::Grey);
    }
}

void Title(QImage& image) {
    // The black copy, two pixels right and down, is the shadow and must be drawn before the yellow
    // letters.
    DrawTextCentred(image, kWidth / 2 + 2, 112, "SORVANE", vga::Black, 3);
    DrawTextCentred(image, kWidth / 2, 110, "SORVANE", vga::Yellow, 3);
    DrawTextCentred(image, kWidth / 2, 137, "CD PLAYER", vga::White);
}

}  // namespace

QImage AboutPicture(int frame) {
    const double turn = frame * 45.0;
    QImage drawn(kWidth, kHeight, QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it has finished with `drawn` before Quantise
        // reads it.
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        Sky(p);
        DiscSurface(p, turn);
        PrintedMark(p, turn);
    }
    // Dither the gradients onto the sixteen colours first, then add the
    // pixel-exact parts on top.
    const IndexedImage indexed = Quantise(drawn, Vga16(), true);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Turns the indices back into colours, because the stars and the title are drawn in RGB.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, indexed.palette[indexed.pixels[y * kWidth + x]]);
    Stars(image, frame);
    Title(image);
    return image;
}

std::vector<Picture> AboutFrames() {
    std::vector<Picture> frames;
    // Eight steps of 45 degrees: a frame 8 would be at 360 and repeat frame 0, so the animation
    // can loop. The depth of 4 fits the sixteen colours used.
    for (int k = 0; k < 8; ++k) frames.push_back({"m" + std::to_string(k), 4, AboutPicture(k)});
    return frames;
}

}  // namespace picgen
