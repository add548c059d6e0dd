// Button faces in the suite's one style: a light grey face with a black
// outline and rounded corners, a white and dark grey bevel when raised, the
// bevel inverted and the contents shifted one pixel when pushed in, a dotted
// focus frame inside the bevel.
#pragma once
#include <QImage>
#include <QPoint>
#include <functional>

namespace picgen {

enum class FaceState {
    Normal,   // 1000 + N
    Pressed,  // 3000 + N: pushed in, with the focus frame
    Focused,  // 5000 + N
    Checked,  // 7000 + N: latched in, lamp lit, no focus frame
};

// What a face shows, drawn relative to `offset` (which moves the contents
// of a pushed-in face). `lit` is true for the faces of a switched-on box.
using FaceContents = std::function<void(QImage& image, QPoint offset, bool lit)>;

QImage DrawFace(int width, int height, FaceState state, const FaceContents& contents);

// A check box face: a red lamp above a short label.
QImage DrawLampFace(int width, int height, FaceState state, const char* label);

// Where a face's own contents sit: the label line and the centre of the
// symbol above it (the label is optional; a face without one centres its
// symbol on the whole face).
struct FaceLayout {
    int centreX;
    int symbolCentreY;
    int labelTop;
};
FaceLayout LayoutFor(int width, int height);

}  // namespace picgen
