// TActivityPicture: the lighter in control 134 that shows the drive at work.
// When play begins it runs a start-up sequence of five pictures, then the
// flame flickers back and forth one picture a tick; whenever the drive is
// not playing the lighter is closed.
#pragma once
#include <array>

#include "platform/gdi.h"
#include "platform/window.h"

class TActivityPicture {
public:
    // The pictures load at the first tick; until then the control shows
    // its own, the closed lighter.
    TActivityPicture() = default;
    ~TActivityPicture() { Release(); }
    TActivityPicture(const TActivityPicture&) = delete;
    TActivityPicture& operator=(const TActivityPicture&) = delete;

    // Whether the next ticks show the start-up sequence (play begun from stop
    // or not ready) or go straight to the flame.
    void SetIgnition(bool on);
    // One tick: picks the next picture and paints it into the control,
    // unless the control shows it already.
    void Paint(HWND dialog, bool playing);
    void Release();

private:
    void Load();
    HBITMAP NextPicture(bool playing);

    std::array<HBITMAP, 4> FlameFrames{};     // closed, then the flame's three heights
    std::array<HBITMAP, 5> IgnitionFrames{};  // closed (the flame's first), then opening and lighting
    // The picture the control shows now: painting it again would change
    // nothing, so a closed lighter costs nothing on a tick.
    HBITMAP Shown = 0;
    bool Loaded = false;
    bool IgnitionOn = false;
    BYTE IgnitionStep = 0;
    bool FlameFalling = true;
    BYTE FlameFrame = 2;
};
