// TVolumeDialog: the small panel with two bars for the left and right
// volume of the CD audio, and "Lock L/R" to move them together. The main
// window creates it hidden at start, shows and hides it with its "Volume"
// button and destroys it with itself; the user cannot close it.
#pragma once
#include "platform/window.h"
#include "player/window/check_box_pictures.h"

class TVolumeDialog : public TDialog {
public:
    explicit TVolumeDialog(TWindow* parent);

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD Volume = 0;     // left channel in the low word, right in the high word
    bool LockLR = false;  // the two bars move together

    // A bar's position for a channel level: the top is loudest.
    static int PositionOf(WORD level) { return 15 - (level >> 12); }
    // The exact channel level a position stands for.
    static WORD LevelAt(int position) { return static_cast<WORD>((15 - position) * 0x1111); }

    // The auxiliary device of the CD audio, -1 when there is none.
    int AuxDevice() const { return CdAuxDevice; }

    // Reads the device's volume into Volume and moves the bars to it.
    void ReadVolume(BOOL redraw);

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void ChooseDevice();
    void Scroll(WORD code, int thumb, HWND bar);
    void SaveSettings();

    int CdAuxDevice = -1;
    TCheckBoxPictures LockBitmaps{{104}};
};
