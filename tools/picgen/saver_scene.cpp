// The saver's 256-colour pictures: the disc seen at a slant, and the
// spinning emblem on its wire-frame light cone in sixteen frames.
//
// The saver draws a red line from beyond the emblem's frame down to the disc
// and back up to (57, 115) in frame coordinates, so the cone's tip sits
// there. Where the line meets the disc it runs from 188 to 271 pixels right
// of the disc picture's left edge at 62 pixels down; the disc's centre and
// rim are placed so that this is the way from the inner tracks to the rim.
#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"

namespace picgen {
namespace {

constexpr QPointF kDiscCentre(140, 62);
constexpr double kDiscRadius = 134, kDiscSquash = 54.0 / 134.0, kDiscTilt = -4;

void InDiscPlane(QPainter& p) {
    p.translate(kDiscCentre);
    p.rotate(kDiscTilt);
    p.scale(1.0, kDiscSquash);
}

void DiscSheen(QPainter& p) {
    QConicalGradient sheen(QPointF(0, 0), 30);
    const std::pair<double, QColor> stops[] = {
        {0.00, QColor(200, 200, 205)}, {0.05, QColor(250, 250, 255)}, {0.09, QColor(255, 200, 120)},
        {0.13, QColor(160, 255, 160)}, {0.17, QColor(140, 200, 255)}, {0.21, QColor(210, 150, 255)},
        {0.27, QColor(190, 190, 200)}, {0.45, QColor(150, 150, 160)}, {0.50, QColor(235, 235, 240)},
        {0.55, QColor(255, 220, 140)}, {0.59, QColor(170, 255, 190)}, {0.63, QColor(150, 190, 255)},
        {0.70, QColor(180, 180, 190)}, {0.85, QColor(140, 140, 150)}, {1.00, QColor(200, 200, 205)}};
    for (const auto& [at, colour] : stops) sheen.setColorAt(at, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(QPointF(0, 0), kDiscRadius, kDiscRadius);
}

void DiscRings(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    for (double r = 52; r < kDiscRadius - 2; r += 9) {
        p.setPen(QPen(QColor(120, 120, 130, 70), 1.2));
        p.drawEllipse(QPointF(0, 0), r, r);
    }
    p.setPen(QPen(QColor(90, 90, 100), 2.5));
    p.drawEllipse(QPointF(0, 0), kDiscRadius - 1, kDiscRadius - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 228, 235));
    p.drawEllipse(QPointF(0, 0), 46, 46);  // the clear inner ring
    p.setBrush(QColor(160, 160, 170));
    p.drawEllipse(QPointF(0, 0), 28, 28);
    p.setBrush(QColor(205, 205, 215));
    p.drawEllipse(QPointF(0, 0), 22, 22);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0, 0), 9, 9);
}

QImage QuantisedToSuite(const QImage& drawn) {
    const IndexedImage indexed = Quantise(drawn, Suite256(), true);
    QImage image(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, indexed.palette[indexed.pixels[static_cast<size_t>(y) * image.width() + x]]);
    return image;
}

// The emblem spins about its upright axis: `turn` in radians.
void Emblem(QPainter& p, double turn) {
    const QPointF centre(22, 17);
    const double radius = 14, facing = std::cos(turn);
    const double width = std::max(std::abs(facing) * radius, 1.2);
    const double edge = std::abs(std::sin(turn)) * 2.5;  // the visible rim
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 0, 0));
    p.drawEllipse(centre + QPointF(std::sin(turn) > 0 ? edge : -edge, 0), width, radius);
    QRadialGradient face(centre + QPointF(-width * 0.3, -radius * 0.35), radius * 1.3);
    face.setColorAt(0, facing > 0 ? QColor(255, 110, 100) : QColor(200, 40, 40));
    face.setColorAt(1, facing > 0 ? QColor(190, 0, 0) : QColor(120, 0, 0));
    p.setBrush(face);
    p.drawEllipse(centre, width, radius);
    if (std::abs(facing) <= 0.15) return;
    // A ring and a five-pointed star on both sides, squeezed by the turn;
    // the back shows them darker.
    const bool front = facing > 0;
    p.save();
    p.translate(centre);
    p.scale(facing, 1.0);
    p.setPen(QPen(front ? QColor(255, 235, 235) : QColor(230, 120, 120), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), radius - 3, radius - 3);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, r = i % 2 ? 3.6 : 8.5;
        star << QPointF(r * std::cos(a), r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(front ? QColor(255, 255, 220) : QColor(240, 140, 120));
    p.drawPolygon(star);
    p.restore();
}

// The cone opens up and to the left from its tip; its rim turns with the
// emblem so the wire frame seems to spin too.
void Cone(QPainter& p, double turn) {
    const QPointF base(24, 40), tip(57, 115);
    const QPointF axis = (tip - base) / std::hypot(tip.x() - base.x(), tip.y() - base.y());
    const QPointF across(-axis.y(), axis.x());
    const double a = 19, b = 5;
    auto rim = [&](double phi) { return base + across * (a * std::cos(phi)) + axis * (b * std::sin(phi)); };
    for (int j = 0; j < 8; ++j) {
        const double phi = turn + j * std::numbers::pi / 4;
        const bool front = std::sin(phi) > 0;
        p.setPen(QPen(front ? QColor(255, 30, 30) : QColor(130, 0, 0), front ? 1.3 : 1.0));
        p.drawLine(rim(phi), tip);
    }
    QPolygonF ring;
    for (int i = 0; i <= 48; ++i) ring << rim(i * std::numbers::pi / 24);
    p.setPen(QPen(QColor(255, 40, 40), 1.4));
    p.drawPolyline(ring);
    p.setPen(QPen(QColor(220, 0, 0), 2.0));
    p.drawLine(QPointF(23, 31), base);  // the post the emblem stands on
}

// A glint at the cone's tip that reaches the frame's right and bottom edges.
void Glint(QPainter& p, int width, int height) {
    const QPointF tip(57, 115);
    const double right = width - 0.5 - tip.x(), down = height - 0.5 - tip.y();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 60));
    p.drawPolygon(QPolygonF({tip + QPointF(-right, 0), tip + QPointF(0, -1.4), tip + QPointF(right, 0), tip + QPointF(0, 1.4)}));
    p.drawPolygon(QPolygonF({tip + QPointF(0, -down), tip + QPointF(1.4, 0), tip + QPointF(0, down), tip + QPointF(-1.4, 0)}));
    p.setBrush(QColor(255, 255, 230));
    p.drawEllipse(tip, 2.0, 2.0);
}

}  // namespace

QImage SlantedDisc() {
    QImage drawn(279, 126, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.translate(0, 3);  // the disc's edge, seen below its face
    InDiscPlane(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QPointF(0, 0), kDiscRadius, kDiscRadius);
    p.restore();
    InDiscPlane(p);
    DiscSheen(p);
    DiscRings(p);
    p.end();
    return QuantisedToSuite(drawn);
}

std::vector<Picture> EmblemFrames() {
    std::vector<Picture> frames;
    for (int k = 0; k < 16; ++k) {
        // Frame 0 faces the viewer and has the widest glint: it is the
        // largest frame, and the others shrink with the emblem's turn.
        const double closeness = std::pow(std::cos(std::numbers::pi * k / 16), 2);
        const int width = 60 + static_cast<int>(8 * closeness + 1e-9);
        const int height = 120 + static_cast<int>(7 * closeness + 1e-9);
        QImage drawn(width, height, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        const double turn = 2 * std::numbers::pi * k / 16;
        Cone(p, turn);
        Emblem(p, turn);
        Glint(p, width, height);
        p.end();
        frames.push_back({std::to_string(9000 + k), 8, QuantisedToSuite(drawn)});
    }
    return frames;
}

}  // namespace picgen
