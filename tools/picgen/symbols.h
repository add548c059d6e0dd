// The symbols on the button faces, each drawn centred on (cx, cy).
#pragma once
#include <QImage>

namespace picgen {

void PlaySymbol(QImage& image, int cx, int cy, QRgb colour);
void StopSymbol(QImage& image, int cx, int cy, QRgb colour);
void PauseSymbol(QImage& image, int cx, int cy, QRgb colour);
void SkipNextSymbol(QImage& image, int cx, int cy, QRgb colour);
void SkipPrevSymbol(QImage& image, int cx, int cy, QRgb colour);
void FastForwardSymbol(QImage& image, int cx, int cy, QRgb colour);
void RewindSymbol(QImage& image, int cx, int cy, QRgb colour);
void EjectSymbol(QImage& image, int cx, int cy, QRgb colour);
void ArrowUpSymbol(QImage& image, int cx, int cy, QRgb colour);
void ArrowDownSymbol(QImage& image, int cx, int cy, QRgb colour);

// A quaver; `sign` '+' or '-' adds a small sign at its upper right.
void NoteSymbol(QImage& image, int cx, int cy, char sign);
void NotesAllSymbol(QImage& image, int cx, int cy);
void InfoSymbol(QImage& image, int cx, int cy);
void ExitSymbol(QImage& image, int cx, int cy);
void PencilSymbol(QImage& image, int cx, int cy);
void SpeakerSymbol(QImage& image, int cx, int cy);
void KeySymbol(QImage& image, int cx, int cy);
void MagnifierSymbol(QImage& image, int cx, int cy);
void ListPageSymbol(QImage& image, int cx, int cy);
void DeleteSymbol(QImage& image, int cx, int cy);

}  // namespace picgen
