// A small capital-letter pixel font, seven pixels high with mostly four
// pixels wide letters, for the labels on the pictures. Drawn pixel for pixel
// it stays crisp in sixteen colours and does not depend on the fonts that
// happen to be installed on the building machine.
#pragma once
#include <QImage>
#include <string_view>

namespace picgen {

inline constexpr int kFontHeight = 7;

// Small letters are drawn as capitals.
// Width in pixels of a text drawn at the given scale (one pixel between
// letters, scaled too). Characters the font lacks count as blanks.
int TextWidth(std::string_view text, int scale = 1);

// Draws the text with its top-left corner at (x, y).
void DrawText(QImage& image, int x, int y, std::string_view text, QRgb colour, int scale = 1);

// Draws the text centred horizontally on centreX.
void DrawTextCentred(QImage& image, int centreX, int y, std::string_view text, QRgb colour, int scale = 1);

}  // namespace picgen
