#include "player/window/check_box_pictures.h"

#include "player/core/player_ids.h"

using namespace player;

namespace {
constexpr int PictureBases[4] = {PictureNormal, PicturePressed, PictureFocused, PictureChecked};
enum { Normal, Pressed, Focused, Checked };

// The later rules win, so a held box shows pressed and a checked box with the
// focus shows pressed too.
int PictureKind(UINT state) {
    int kind = Normal;
    if (state & ODS_FOCUS) kind = Focused;
    if (state & ODS_CHECKED) kind = (state & ODS_FOCUS) ? Pressed : Checked;
    if (state & ODS_SELECTED) kind = Pressed;
    return kind;
}
}  // namespace

TCheckBoxPictures::TCheckBoxPictures()
    : TCheckBoxPictures({IdIntroscan, IdTens, IdTwenties, IdQueueMode, IdRepeat, IdRandom, IdPpRepeat}) {}

TCheckBoxPictures::TCheckBoxPictures(std::vector<int> boxIds) : BoxIds(std::move(boxIds)), Pictures(BoxIds.size()) {
    for (int kind = 0; kind < 4; ++kind)
        for (size_t box = 0; box < BoxIds.size(); ++box)
            Pictures[box][kind] = LoadBitmap(PictureBases[kind] + BoxIds[box]);
}

void TCheckBoxPictures::Release() {
    for (auto& row : Pictures)
        for (HBITMAP& bitmap : row) DeleteObject(bitmap), bitmap = 0;
}

int TCheckBoxPictures::PictureFor(int boxId, UINT itemState) { return PictureBases[PictureKind(itemState)] + boxId; }

// Every call paints the whole picture, whatever the action asked for. The
// picture stays loaded: it belongs to the window.
bool TCheckBoxPictures::Draw(const DRAWITEMSTRUCT& item) const {
    for (size_t box = 0; box < BoxIds.size(); ++box) {
        if (BoxIds[box] != static_cast<int>(item.CtlID)) continue;
        HDC memory = CreateCompatibleDC(item.hDC);
        SelectObject(memory, Pictures[box][PictureKind(item.itemState)]);
        BitBlt(item.hDC, 0, 0, CheckBoxWidth, CheckBoxHeight, memory, 0, 0, SRCCOPY);
        DeleteDC(memory);
        return true;
    }
    return false;
}
