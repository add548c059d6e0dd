#include "cdpanel/digital_font.h"

bool TDigitalFont::Load() {
    Release();
    FileRegistered = AddFontResource(FileName) != 0;
    Font = CreateFont(18, 12, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                      PROOF_QUALITY, FIXED_PITCH, "digitalCD");
    return FileRegistered;
}

void TDigitalFont::Release() {
    if (FileRegistered) RemoveFontResource(FileName);
    FileRegistered = false;
    if (Font) DeleteObject(Font);
    Font = 0;
}
