/*
 * Paints small button pictures straight into the caller's image, placing rectangles, triangles and
 * discs at fixed pixel offsets from (cx, cy). Nothing is cleared first and later shapes cover
 * earlier ones, so the order of calls inside a function is part of its picture. The transport
 * symbols and arrows take their colour from the caller, while the rest use fixed palette colours.
 * NotesAllSymbol is built from NoteSymbol, and ExitSymbol opens a QPainter of its own for a
 * slanted shape.
 */
#include "tools/picgen/symbols.h"

#include <QPainter>
#include <QPolygon>

#include "tools/picgen/canvas.h"
#include "tools/picgen/palette.h"

namespace picgen {

void PlaySymbol(QImage& image, int cx, int cy, QRgb colour) { TriangleRight(image, cx - 3, cy - 6, 13, colour); }

void StopSymbol(QImage& image, int cx, int cy, QRgb colour) { Fill(image, QRect(cx - 5, cy - 5, 11, 11), colour); }

void PauseSymbol(QImage& image, int cx, int cy, QRgb colour) {
    // The bars cover cx - 5 to cx - 2 and cx + 2 to cx + 5, leaving a gap of three columns centred
    // on cx.
    Fill(image, QRect(cx - 5, cy - 6, 4, 13), colour);
    Fill(image, QRect(cx + 2, cy - 6, 4, 13), colour);
}

void SkipNextSymbol(QImage& image, int cx, int cy, QRgb colour) {
    TriangleRight(image, cx - 7, cy - 5, 11, colour);
    TriangleRight(image, cx - 1, cy - 5, 11, colour);
    Fill(image, QRect(cx + 6, cy - 5, 2, 11), colour);
}

// Mirrors SkipNextSymbol about cx: the triangle offsets -7 and -1 become +7 and +1, and the bar at
// +6 to +7 lands on -7 to -6.
void SkipPrevSymbol(QImage& image, int cx, int cy, QRgb colour) {
    Fill(image, QRect(cx - 7, cy - 5, 2, 11), colour);
    TriangleLeft(image, cx + 1, cy - 5, 11, colour);
    TriangleLeft(image, cx + 7, cy - 5, 11, colour);
}

void FastForwardSymbol(QImage& image, int cx, int cy, QRgb colour) {
    TriangleRight(image, cx - 6, cy - 5, 11, colour);
    TriangleRight(image, cx, cy - 5, 11, colour);
}

void RewindSymbol(QImage& image, int cx, int cy, QRgb colour) {
    TriangleLeft(image, cx - 1, cy - 5, 11, colour);
    TriangleLeft(image, cx + 5, cy - 5, 11, colour);
}

void EjectSymbol(QImage& image, int cx, int cy, QRgb colour) {
    TriangleUp(image, cx - 6, cy + 1, 13, colour);
    Fill(image, QRect(cx - 6, cy + 3, 13, 2), colour);
}

void ArrowUpSymbol(QImage& image, int cx, int cy, QRgb colour) { TriangleUp(image, cx - 4, cy + 2, 9, colour); }

void ArrowDownSymbol(QImage& image, int cx, int cy, QRgb colour) { TriangleDown(image, cx - 4, cy - 2, 9, colour); }

void NoteSymbol(QImage& image, int cx, int cy, char sign) {
    // Head at the lower left, stem up its right side, flag to the right.
    Fill(image, QRect(cx - 5, cy + 3, 4, 3), vga::Black);
    // One extra pixel at both ends of the middle row rounds the head; the right one, at cx - 1,
    // meets the foot of the stem.
    Fill(image, QRect(cx - 6, cy + 4, 6, 1), vga::Black);
    Fill(image, QRect(cx - 1, cy - 6, 1, 11), vga::Black);
    Fill(image, QRect(cx, cy - 5, 1, 2), vga::Black);
    Fill(image, QRect(cx + 1, cy - 4, 1, 2), vga::Black);
    Fill(image, QRect(cx + 2, cy - 3, 1, 3), vga::Black);
    // Any other character leaves the bare note, which NotesAllSymbol asks for with ' '.
    if (sign == '+') {
        Fill(image, QRect(cx + 3, cy + 1, 7, 2), vga::Green);
        Fill(image, QRect(cx + 5, cy - 1, 2, 6), vga::Green);
    } else if (sign == '-') {
        Fill(image, QRect(cx + 3, cy + 1, 7, 2), vga::Maroon);
    }
}

void NotesAllSymbol(QImage& image, int cx, int cy) {
    // The notes stand 8 apart though a note is 9 wide (-6 to +2): a flag and the next head share a
    // column, but on different rows, so they do not touch.
    NoteSymbol(image, cx - 11, cy, ' ');
    NoteSymbol(image, cx - 3, cy, ' ');
    NoteSymbol(image, cx + 5, cy, ' ');
    Fill(image, QRect(cx + 11, cy - 4, 7, 2), vga::Green);
    Fill(image, QRect(cx + 13, cy - 6, 2, 6), vga::Green);
}

void InfoSymbol(QImage& image, int cx, int cy) {
    Disc(image, cx + 0.5, cy + 0.5, 7.6, vga::Black);
    Disc(image, cx + 0.5, cy + 0.5, 6.6, vga::Navy);
    Fill(image, QRect(cx, cy - 4, 2, 2), vga::White);
    Fill(image, QRect(cx, cy - 1, 2, 6), vga::White);
    Fill(image, QRect(cx - 1, cy - 1, 1, 1), vga::White);
    Fill(image, QRect(cx - 1, cy + 5, 4, 1), vga::White);
}

void ExitSymbol(QImage& image, int cx, int cy) {
    // A door frame, the door swung open, and an arrow leaving through it.
    Outline(image, QRect(cx - 8, cy - 7, 9, 15), vga::Black);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(vga::Maroon));
    p.drawPolygon(QPolygon({QPoint(cx - 7, cy - 6), QPoint(cx - 3, cy - 4), QPoint(cx - 3, cy + 8),
                            QPoint(cx - 7, cy + 6)}));
    // Qt allows one active painter per image, so this one ends before the canvas helpers draw
    // again.
    p.end();
    Pixel(image, cx - 4, cy + 1, vga::Yellow);
    Fill(image, QRect(cx - 1, cy, 7, 2), vga::Black);
    TriangleRight(image, cx + 6, cy - 3, 8, vga::Black);
}

void PencilSymbol(QImage& image, int cx, int cy) {
    // A pencil lying from the lower left (tip) to the upper right (eraser).
    for (int i = 0; i < 9; ++i) {
        const int x = cx - 4 + i, y = cy + 3 - i;
        Fill(image, QRect(x, y - 1, 2, 2), i < 7 ? vga::Yellow : vga::Fuchsia);
        Pixel(image, x - 1, y - 1, vga::Black);
        Pixel(image, x + 2, y, vga::Black);
    }
    Pixel(image, cx - 6, cy + 5, vga::Black);
    // Drawn after the loop because it must cover the corner of the first yellow block at (cx - 4,
    // cy + 3).
    Fill(image, QRect(cx - 5, cy + 3, 2, 2), vga::Olive);
    Fill(image, QRect(cx - 5, cy + 6, 11, 1), vga::Black);  // the line it writes
}

void SpeakerSymbol(QImage& image, int cx, int cy) {
    Fill(image, QRect(cx - 7, cy - 2, 4, 5), vga::Black);
    // The five columns grow 5, 7, 9, 11, 13 pixels tall and start one row higher each time, which
    // keeps the cone centred on cy.
    for (int i = 0; i < 5; ++i) Fill(image, QRect(cx - 3 + i, cy - 2 - i, 1, 5 + 2 * i), vga::Black);
    for (int r = 0; r < 2; ++r) {
        // The two waves get x = cx + 3, h = 3 and x = cx + 6, h = 7. Keep h odd: h / 2 rounds
        // down, giving equal halves above and below cy.
        const int x = cx + 3 + 3 * r, h = 3 + 4 * r;
        Fill(image, QRect(x, cy - h / 2, 1, h), vga::Black);
        Pixel(image, x - 1, cy - h / 2 - 1, vga::Black);
        Pixel(image, x - 1, cy + h / 2 + 1, vga::Black);
    }
}

void KeySymbol(QImage& image, int cx, int cy) {
    // Bow at the left, shaft to the right with two bits hanging down.
    Disc(image, cx - 5.5, cy + 0.5, 4.2, vga::Black);
    Disc(image, cx - 5.5, cy + 0.5, 3.2, vga::Yellow);
    Fill(image, QRect(cx - 6, cy, 2, 2), vga::Black);
    Fill(image, QRect(cx - 2, cy - 1, 10, 4), vga::Black);
    // Leaves a black edge above, below and at the right end, but none at the left, where the shaft
    // runs into the bow.
    Fill(image, QRect(cx - 2, cy, 9, 2), vga::Yellow);
    Fill(image, QRect(cx + 3, cy + 3, 2, 3), vga::Black);
    Fill(image, QRect(cx + 6, cy + 3, 2, 2), vga::Black);
}

void MagnifierSymbol(QImage& image, int cx, int cy) {
    Disc(image, cx - 2.5, cy - 2.5, 6.0, vga::Black);
    Disc(image, cx - 2.5, cy - 2.5, 4.2, vga::Aqua);
    Fill(image, QRect(cx - 5, cy - 5, 2, 2), vga::White);
    for (int i = 0; i < 5; ++i) Fill(image, QRect(cx + 1 + i, cy + 1 + i, 3, 3), vga::Black);
}

void ListPageSymbol(QImage& image, int cx, int cy) {
    Fill(image, QRect(cx - 6, cy - 8, 12, 17), vga::Black);
    Fill(image, QRect(cx - 5, cy - 7, 10, 15), vga::White);
    TriangleDown(image, cx + 2, cy - 7, 5, vga::Black);  // the folded corner
    for (int i = 0; i < 5; ++i) {
        const int indent = (i == 1 || i == 2 || i == 4) ? 2 : 0;  // an indented list
        // Width shrinks by the indent, so the lines all end at cx + 2. The last one, at cy + 7,
        // uses the bottom white row.
        Fill(image, QRect(cx - 4 + indent, cy - 5 + 3 * i, 7 - indent, 1), vga::Navy);
    }
}

void DeleteSymbol(QImage& image, int cx, int cy) {
    // Two loops are needed: in a single one, the shadow block for i = 3 would leave a maroon pixel
    // at (cx + 3, cy - 1) on the red block for i = 2.
    for (int i = -5; i <= 5; ++i) {  // shadow first, the cross over it
        Fill(image, QRect(cx + i, cy + i, 3, 3), vga::Maroon);
        Fill(image, QRect(cx + i, cy - i, 3, 3), vga::Maroon);
    }
    for (int i = -5; i <= 5; ++i) {
        Fill(image, QRect(cx + i - 1, cy + i - 1, 3, 3), vga::Red);
        Fill(image, QRect(cx + i - 1, cy - i - 1, 3, 3), vga::Red);
    }
}

}  // namespace picgen
