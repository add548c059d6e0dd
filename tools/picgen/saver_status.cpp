// The saver's status strip and its four lamps. A lamp is the strip drawn
// with that one symbol lit, cut out at the lamp's place, so lamp and strip
// match pixel for pixel around the symbol.
#include "tools/picgen/canvas.h"
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"

namespace picgen {
namespace {

enum Symbol { kPlay, kStop, kWait, kOpen, kNone };

struct Lamp {
    const char* name;
    QRect place;  // within the strip
};

// The strip is copied to (9, 70) and the lamps to their own places on the
// same canvas; these are those places relative to the strip.
const Lamp kLamps[] = {
    {"_Play", QRect(15 - 9, 76 - 70, 18, 18)},
    {"_STOP", QRect(43 - 9, 75 - 70, 18, 18)},
    {"_wait", QRect(70 - 9, 78 - 70, 24, 12)},
    {"_Open", QRect(100 - 9, 78 - 70, 22, 18)},
};

void DrawSymbol(QImage& image, Symbol which, QRgb colour) {
    const QRect r = kLamps[which].place;
    switch (which) {
    case kPlay: TriangleRight(image, r.left() + 5, r.top() + 1, 15, colour); break;
    case kStop: Fill(image, QRect(r.left() + 3, r.top() + 3, 12, 12), colour); break;
    case kWait:
        Outline(image, r.adjusted(0, 0, 0, 0), colour);
        for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            Pixel(image, c.x(), c.y(), vga::Black);
        DrawTextCentred(image, r.left() + r.width() / 2, r.top() + 3, "WAIT", colour);
        break;
    case kOpen:
        TriangleUp(image, r.left() + 2, r.top() + 10, 17, colour);
        Fill(image, QRect(r.left() + 2, r.top() + 13, 17, 3), colour);
        break;
    case kNone: break;
    }
}

QImage Strip(Symbol lit) {
    QImage image = NewPicture(120, 32, vga::Black);
    Outline(image, image.rect(), vga::Grey);
    for (QPoint c : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 31), QPoint(119, 31)}) Pixel(image, c.x(), c.y(), vga::Black);
    for (Symbol s : {kPlay, kStop, kWait, kOpen}) DrawSymbol(image, s, s == lit ? vga::Red : vga::Grey);
    return image;
}

}  // namespace

std::vector<Picture> SaverStatusPictures() {
    std::vector<Picture> out{{"status", 4, Strip(kNone)}};
    for (Symbol s : {kPlay, kStop, kWait, kOpen}) out.push_back({kLamps[s].name, 4, Strip(s).copy(kLamps[s].place)});
    return out;
}

}  // namespace picgen
