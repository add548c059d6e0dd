// The programs' icons, 32 x 32 in full colour: the player a disc with a
// play badge, the saver a monitor showing a disc in the dark, the manager a
// disc in front of a stack of index cards.
#include <QConicalGradient>
#include <QPainter>

#include "tools/picgen/catalogue.h"

namespace picgen {
namespace {

// The disc's centre hole shows `hole`, or what lies under the icon when transparent.
void IconDisc(QPainter& p, QPointF centre, double radius, QColor hole = Qt::transparent) {
    QConicalGradient sheen(centre, 30);
    sheen.setColorAt(0.0, QColor(210, 210, 215));
    sheen.setColorAt(0.1, QColor(255, 255, 255));
    sheen.setColorAt(0.2, QColor(170, 230, 255));
    sheen.setColorAt(0.3, QColor(255, 210, 255));
    sheen.setColorAt(0.4, QColor(200, 200, 205));
    sheen.setColorAt(0.6, QColor(255, 255, 255));
    sheen.setColorAt(0.7, QColor(255, 250, 170));
    sheen.setColorAt(0.8, QColor(180, 255, 190));
    sheen.setColorAt(1.0, QColor(210, 210, 215));
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(sheen);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(QColor(235, 235, 240));
    p.drawEllipse(centre, radius * 0.32, radius * 0.32);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setPen(Qt::NoPen);
    p.setBrush(hole);
    p.drawEllipse(centre, radius * 0.12, radius * 0.12);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PlayerIcon(QPainter& p) {
    IconDisc(p, QPointF(14, 14), 13);
    p.setPen(QPen(QColor(0, 70, 0), 1));
    p.setBrush(QColor(0, 160, 0));
    p.drawEllipse(QPointF(23, 23), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(20.5, 18.5), QPointF(28, 23), QPointF(20.5, 27.5)}));
}

void SaverIcon(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(190, 190, 190));
    p.drawRoundedRect(QRectF(1.5, 2.5, 29, 22), 2, 2);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(4.5, 5.5, 23, 16));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(12.5, 24.5, 7, 3));
    p.drawRoundedRect(QRectF(7.5, 27.5, 17, 3), 1, 1);
    p.save();
    p.translate(18, 16);
    p.scale(1.0, 0.45);
    IconDisc(p, QPointF(0, 0), 8, Qt::black);
    p.restore();
    p.setPen(QPen(QColor(255, 30, 30), 1.2));
    p.drawLine(QPointF(8, 7), QPointF(16, 16));
    p.setBrush(QColor(230, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
}

void ManagerIcon(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        const QRectF card(9.5 + 2 * i, 2.5 + 3 * i, 18, 14);  // the last ends inside the 32 x 32 square
        p.setPen(QPen(QColor(60, 60, 90), 1));
        p.setBrush(QColor(255, 255, 245));
        p.drawRect(card);
        p.setPen(QPen(QColor(0, 0, 160), 1));
        p.drawLine(QPointF(card.left() + 3, card.top() + 4), QPointF(card.right() - 3, card.top() + 4));
    }
    p.setPen(QPen(QColor(0, 0, 160), 1));
    for (int i = 0; i < 2; ++i) p.drawLine(QPointF(16, 14.5 + 3 * i), QPointF(27, 14.5 + 3 * i));
    IconDisc(p, QPointF(11, 21), 10);
}

}  // namespace

// The drawings are in the coordinates of the 32 x 32 icon; other sizes
// scale them, so the menu's large icons stay sharp.
QImage ProgramIcon(const std::string& program, int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    if (program == "player") PlayerIcon(p);
    if (program == "saver") SaverIcon(p);
    if (program == "manager") ManagerIcon(p);
    return icon;
}

}  // namespace picgen
