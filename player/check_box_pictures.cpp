#include "player/check_box_pictures.h"

#include "player/player_ids.h"

using namespace player;

namespace {
// The boxes in the order of their rows of pictures.
constexpr int BoxIds[7] = {IdIntroscan, IdTens, IdTwenties, IdQueueMode, IdRepeat, IdRandom, IdPpRepeat};
constexpr int PictureBases[4] = {PictureNormal, PicturePressed, PictureFocused, PictureChecked};
}  // namespace

TCheckBoxPictures::TCheckBoxPictures() {
    for (int kind = 0; kind < 4; ++kind)
        for (int box = 0; box < BoxCount; ++box) Pictures[box][kind] = LoadBitmap(PictureBases[kind] + BoxIds[box]);
}

void TCheckBoxPictures::Release() {
    for (auto& row : Pictures)
        for (HBITMAP& bitmap : row) DeleteObject(bitmap), bitmap = 0;
}

// The later rules win, so a held box shows pressed and a checked box with the
// focus shows pressed too.
bool TCheckBoxPictures::Draw(const DRAWITEMSTRUCT& item) const {
    int box = -1;
    for (int i = 0; i < BoxCount; ++i)
        if (BoxIds[i] == static_cast<int>(item.CtlID)) box = i;
    if (box < 0) return false;
    const auto& pictures = Pictures[box];
    HDC memory = CreateCompatibleDC(item.hDC);
    SelectObject(memory, pictures[0]);
    if (item.itemState & ODS_FOCUS) SelectObject(memory, pictures[2]);
    if (item.itemState & ODS_CHECKED) SelectObject(memory, (item.itemState & ODS_FOCUS) ? pictures[1] : pictures[3]);
    if (item.itemState & ODS_SELECTED) SelectObject(memory, pictures[1]);
    BitBlt(item.hDC, 0, 0, CheckBoxWidth, CheckBoxHeight, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
    return true;
}
