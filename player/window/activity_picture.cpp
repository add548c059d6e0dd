#include "player/window/activity_picture.h"

#include "player/core/player_ids.h"

using namespace player;

void TActivityPicture::Load() {
    if (Loaded) return;
    Loaded = true;
    for (int i = 0; i < 4; ++i) {
        FlameFrames[i] = LoadBitmap(FlamePictures + i);
        IgnitionFrames[i + 1] = LoadBitmap(IgnitionPictures + i);
    }
    IgnitionFrames[0] = FlameFrames[0];  // the same handle: deleted once
}

void TActivityPicture::Release() {
    for (HBITMAP& bitmap : FlameFrames) DeleteObject(bitmap), bitmap = 0;
    for (int i = 1; i < 5; ++i) DeleteObject(IgnitionFrames[i]), IgnitionFrames[i] = 0;
    IgnitionFrames[0] = 0;
    Shown = 0;
    Loaded = false;
}

void TActivityPicture::SetIgnition(bool on) {
    IgnitionOn = on;
    if (on) IgnitionStep = 0;
}

HBITMAP TActivityPicture::NextPicture(bool playing) {
    Load();
    if (IgnitionOn && IgnitionStep < 5) return IgnitionFrames[IgnitionStep++];
    if (!playing) {
        FlameFalling = true;
        FlameFrame = 2;
        return FlameFrames[0];
    }
    // Up to the tallest flame and down to the smallest, turning at each end:
    // 1, 2, 3, 2, 1, 2, ...
    if (!FlameFalling) {
        if (FlameFrame < 3) ++FlameFrame;
        else FlameFalling = true, --FlameFrame;
    } else {
        if (FlameFrame > 1) --FlameFrame;
        else FlameFalling = false, ++FlameFrame;
    }
    return FlameFrames[FlameFrame];
}

// The lighter pictures cover the whole control; the two smaller flame
// pictures only its top left, so the rest of the lighter stays as painted.
void TActivityPicture::Paint(HWND dialog, bool playing) {
    HBITMAP picture = NextPicture(playing);
    if (picture == Shown) return;
    Shown = picture;
    HWND control = GetDlgItem(dialog, IdActivity);
    HDC window = GetDC(dialog);
    HDC memory = CreateCompatibleDC(window);
    ReleaseDC(dialog, window);
    SelectObject(memory, picture);
    HDC target = GetDC(control);
    BitBlt(target, 0, 0, ActivityWidth, ActivityHeight, memory, 0, 0, SRCCOPY);
    ReleaseDC(control, target);
    DeleteDC(memory);
}
