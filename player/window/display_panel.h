// TDisplayPanel: the player's digital displays and status lines. The texts
// of the disc length, track count, selected track's length and number and
// the four status lines are kept here and copied into their controls in one
// transfer; the position (500, 502) is written straight to its controls. The
// panel also owns the digital font the displays are shown in.
#pragma once
#include <functional>

#include "cdpanel/digital_font.h"
#include "platform/gdi.h"
#include "platform/mci.h"
#include "platform/window.h"

class TDisplayPanel {
public:
    static constexpr size_t StatusLine1Size = 86;
    static constexpr size_t NameLineSize = 41;  // status lines 2 to 4

    // Registers SORVAND.FON and creates the display font; false when the
    // font file could not be registered (the face is then substituted).
    bool LoadFont();
    // Sets the font on the displays and the intro length, without redrawing.
    void Attach(HWND dialog);
    void ReleaseFont();

    // Written at once.
    void ShowPosition(BYTE minutes, BYTE seconds);
    void ShowPositionTrack(BYTE track);
    void ShowNoPosition();
    void ShowIntroLength(int16_t seconds);

    // Kept until Transfer.
    void SetTrack(BYTE track, DWORD lengthMsf);
    void ClearTrack();  // and the names; status line 1 stays
    void SetDisc(BYTE trackCount, DWORD lengthMsf);
    void ClearDisc();
    void SetStatusLine1(const char* text);
    // Whether a text fits status line 1 on one line, in the line's font.
    std::function<bool(const char*)> StatusLine1Fits() const;
    // Status lines 2 to 4, for the editor to fill; each keeps its old text
    // when the editor has nothing to give.
    char* TitleLine() { return Texts.StatusLine2; }
    char* ArtistLine() { return Texts.StatusLine3; }
    char* TrackNameLine() { return Texts.StatusLine4; }
    void Transfer();

private:
    struct TDisplayTexts {
        char DiscLength[8] = "";
        char TrackCount[8] = "";
        char TrackLength[8] = "";
        char SelectedTrack[8] = "";
        char StatusLine1[StatusLine1Size] = "";
        char StatusLine2[NameLineSize] = "";
        char StatusLine3[NameLineSize] = "";
        char StatusLine4[NameLineSize] = "";
    };
    void SetText(int id, const char* text);

    HWND Dialog = 0;
    TDisplayTexts Texts;
    TDigitalFont Font;
};
