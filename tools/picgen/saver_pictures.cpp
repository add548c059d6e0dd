// The saver's pictures: its display canvas, status strip and lamps, the
// slanted disc, the emblem frames, the padlock of the unlock prompt and the
// face of the configuration dialog's "Set password" button.
#include <cmath>

#include "tools/picgen/canvas.h"
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"
#include "tools/picgen/symbols.h"

namespace picgen {
namespace {

void SetPasswordContents(QImage& image, QPoint o, bool) {
    KeySymbol(image, 19 + o.x(), 12 + o.y());
    DrawText(image, 31 + o.x(), 9 + o.y(), "SET", vga::Black);
    DrawTextCentred(image, 31 + o.x(), 23 + o.y(), "PASSWORD...", vga::Black);
}

}  // namespace

QImage Padlock() {
    QImage image = NewPicture(52, 68, vga::Silver);
    // The shackle: a thick arch standing in the body.
    for (int y = 2; y <= 36; ++y)
        for (int x = 6; x <= 46; ++x) {
            const double dx = x - 25.5, dy = y < 18 ? y - 18.0 : 0.0, d = std::hypot(dx, dy);
            if (d > 15.5 || d < 8.5) continue;
            const bool edge = d > 14.5 || d < 9.5;
            Pixel(image, x, y, edge ? vga::Black : (dx < -11 || (dy < -11 && dx < 0) ? vga::White : vga::Grey));
        }
    // The brass body with a keyhole.
    Fill(image, QRect(6, 30, 40, 32), vga::Black);
    Fill(image, QRect(7, 31, 38, 30), vga::Yellow);
    Fill(image, QRect(8, 32, 2, 28), vga::White);
    Fill(image, QRect(40, 32, 5, 29), vga::Olive);
    Fill(image, QRect(7, 57, 38, 4), vga::Olive);
    for (QPoint c : {QPoint(6, 30), QPoint(45, 30), QPoint(6, 61), QPoint(45, 61)}) Pixel(image, c.x(), c.y(), vga::Silver);
    Disc(image, 25.5, 41.5, 4.0, vga::Black);
    Fill(image, QRect(24, 43, 4, 9), vga::Black);
    Fill(image, QRect(23, 48, 6, 4), vga::Black);
    // A key lying in front of the lock's lower right corner.
    KeySymbol(image, 38, 62);
    return image;
}

std::vector<Picture> SaverPictures() {
    std::vector<Picture> out{{"background", 4, NewPicture(450, 300, vga::Black)}};
    for (auto& p : SaverStatusPictures()) out.push_back(std::move(p));
    out.push_back({"cdback2", 8, SlantedDisc()});
    for (auto& p : EmblemFrames()) out.push_back(std::move(p));
    out.push_back({"903", 4, Padlock()});
    AddPushFaces(out, 104, 63, 39, SetPasswordContents);
    return out;
}

}  // namespace picgen
