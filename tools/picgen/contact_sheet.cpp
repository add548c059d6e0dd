/*
 * Gathers the pictures into headed sections and lays them out in rows on a sheet of fixed width.
 * The height is not known beforehand, so the layout runs twice over the same sections: once
 * without a sheet to measure, then again to draw. Both passes must move the position identically,
 * or the drawing would not fit the measured height.
 */
#include "tools/picgen/contact_sheet.h"

#include <QPainter>
#include <algorithm>

#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"

namespace picgen {
namespace {

constexpr int kSheetWidth = 1500, kMargin = 16, kGap = 12, kLabelHeight = 12;
constexpr QRgb kBackground = 0xFF2E3A46, kFrame = 0xFF66727E, kText = 0xFFFFFFFF, kHeading = 0xFFFFE070;

struct Cell {
    std::string label;
    QImage image;  // already scaled for the sheet
};

struct Section {
    std::string heading;
    std::vector<Cell> cells;
};

QImage Scaled(const QImage& image) {
    // Both sides must be within 100 pixels to be doubled: 100 x 40 becomes 200 x 80, while 101 x
    // 40 stays as it is.
    const int scale = image.width() <= 100 && image.height() <= 100 ? 2 : 1;
    // Fast transformation repeats pixels instead of blending them, so the doubled pictures stay
    // crisp.
    return image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

Section FromPictures(const std::string& heading, const std::vector<Picture>& pictures) {
    Section s{heading, {}};
    for (const auto& p : pictures) s.cells.push_back({p.name, Scaled(p.image)});
    return s;
}

std::vector<Section> AllSections() {
    std::vector<Section> sections = {FromPictures("PLAYER", PlayerPictures()),
                                     FromPictures("ABOUT BOX FRAMES M0 TO M7 (FILES)", AboutFrames()),
                                     FromPictures("SAVER", SaverPictures()),
                                     FromPictures("MANAGER", ManagerPictures())};
    Section icons{"ICONS 501: PLAYER, SAVER, MANAGER", {}};
    for (const char* program : {"player", "saver", "manager"}) {
        // Scaled here to twice the default 32 pixels, so these icons do not pass through Scaled.
        QImage icon = ProgramIcon(program).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        icons.cells.push_back({program, icon});
    }
    sections.push_back(icons);
    return sections;
}

// Places the cells row by row; returns the height used. Draws only when
// `sheet` is given, so the same pass first measures the sheet.
int Layout(const std::vector<Section>& sections, QImage* sheet) {
    int y = kMargin;
    for (const auto& section : sections) {
        if (sheet) DrawText(*sheet, kMargin, y, section.heading, kHeading, 2);
        // Steps of x and y stay outside the `if (sheet)` blocks, because the measuring pass needs
        // them too.
        y += 2 * kFontHeight + kGap;
        int x = kMargin, rowHeight = 0;
        for (const auto& cell : section.cells) {
            // A label wider than its picture sets the cell's width, so neighbouring labels do not
            // run into each other.
            const int w = std::max(cell.image.width(), TextWidth(cell.label)), h = cell.image.height() + kLabelHeight;
            // The right limit is 1500 - 16 = 1484: a cell 200 wide at x = 1300 would end at 1500
            // and moves to the next row.
            if (x + w > kSheetWidth - kMargin) {
                x = kMargin;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            if (sheet) {
                QPainter p(sheet);
                p.setPen(QColor(kFrame));
                // A one-pixel pen covers one pixel more than the given width and height, so this
                // frame lies just outside the picture and hides none of it.
                p.drawRect(x - 1, y - 1, cell.image.width() + 1, cell.image.height() + 1);
                p.drawImage(x, y, cell.image);
                // Ends painting before DrawText changes the same image.
                p.end();
                DrawText(*sheet, x, y + cell.image.height() + 4, cell.label, kText);
            }
            x += w + kGap;
            // The tallest cell so far decides how far the next row moves down.
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + 2 * kGap;
    }
    return y;
}

}  // namespace

QImage ContactSheet() {
    const auto sections = AllSections();
    // The null pass supplies the height, bottom space included.
    QImage sheet(kSheetWidth, Layout(sections, nullptr), QImage::Format_RGB32);
    sheet.fill(kBackground);
    Layout(sections, &sheet);
    return sheet;
}

}  // namespace picgen
