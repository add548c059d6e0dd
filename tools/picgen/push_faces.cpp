/*
 * Turns one button number into its set of named 16-colour pictures, one for each state. The same
 * contents function is run for every push face, so the states differ only in what DrawFace makes
 * of them, and SymbolAndLabel builds such a function for the usual symbol above a label.
 */
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/pixel_font.h"
#include "tools/picgen/symbols.h"

namespace picgen {

void AddPushFaces(std::vector<Picture>& out, int id, int width, int height, const FaceContents& contents) {
    out.push_back({std::to_string(1000 + id), 4, DrawFace(width, height, FaceState::Normal, contents)});
    out.push_back({std::to_string(3000 + id), 4, DrawFace(width, height, FaceState::Pressed, contents)});
    out.push_back({std::to_string(5000 + id), 4, DrawFace(width, height, FaceState::Focused, contents)});
}

void AddLampFaces(std::vector<Picture>& out, int id, const char* label) {
    out.push_back({std::to_string(1000 + id), 4, DrawLampFace(32, 30, FaceState::Normal, label)});
    out.push_back({std::to_string(3000 + id), 4, DrawLampFace(32, 30, FaceState::Pressed, label)});
    out.push_back({std::to_string(5000 + id), 4, DrawLampFace(32, 30, FaceState::Focused, label)});
    out.push_back({std::to_string(7000 + id), 4, DrawLampFace(32, 30, FaceState::Checked, label)});
}

// The layout is worked out once and copied into the function. Only the label's pointer is copied,
// so the text must live as long as the function; string literals do.
FaceContents SymbolAndLabel(int width, int height, void (*symbol)(QImage&, int, int), const char* label) {
    const FaceLayout layout = LayoutFor(width, height);
    return [=](QImage& image, QPoint o, bool) {
        symbol(image, layout.centreX + o.x(), layout.symbolCentreY + o.y());
        DrawTextCentred(image, layout.centreX + o.x(), layout.labelTop + o.y(), label, vga::Black);
    };
}

}  // namespace picgen
