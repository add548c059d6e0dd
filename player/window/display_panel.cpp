/*
 * Formats the numbers and lines of the player's displays and puts them into the dialog's controls
 * by two routes. Position and intro length go out at once through SetText; disc, track and status
 * texts wait in Texts until Transfer copies them. The font is loaded before Attach, and Attach
 * comes before whatever reaches a control, since it stores the dialog handle used there.
 */
#include "player/window/display_panel.h"

#include <cstdio>
#include <cstring>

#include "player/core/player_ids.h"

using namespace player;

namespace {

// Counts and track numbers; the drive never reports more than 99 tracks,
// the modulo only keeps a damaged answer inside the field.
void Format2(char* dest, size_t size, unsigned value) { std::snprintf(dest, size, "%02u", value % 1000); }

// With byte arguments the longest result is "255:255", seven characters and the terminator, which
// exactly fills the 8-byte buffers passed in.
void FormatTime(char* dest, size_t size, unsigned minutes, unsigned seconds) {
    std::snprintf(dest, size, "%02u:%02u", minutes % 1000, seconds % 1000);
}

}  // namespace

bool TDisplayPanel::LoadFont() { return Font.Load(); }

void TDisplayPanel::Attach(HWND dialog) {
    Dialog = dialog;
    for (int id : {IdPositionTime, IdDiscLength, IdPositionTrack, IdTrackCount, IdTrackLength, IdSelectedTrack,
                   IdIntroLength})
        SendDlgItemMessage(Dialog, id, WM_SETFONT, Font.Handle(), FALSE);
}

// The controls hold the font's handle, not a copy, so this must wait until they no longer draw
// with it.
void TDisplayPanel::ReleaseFont() { Font.Release(); }

void TDisplayPanel::ShowPosition(BYTE minutes, BYTE seconds) {
    char text[8];
    FormatTime(text, sizeof text, minutes, seconds);
    SetText(IdPositionTime, text);
}

void TDisplayPanel::ShowPositionTrack(BYTE track) {
    char text[8];
    Format2(text, sizeof text, track);
    SetText(IdPositionTrack, text);
}

void TDisplayPanel::ShowNoPosition() {
    SetText(IdPositionTime, "00:00");
    SetText(IdPositionTrack, "00");
}

void TDisplayPanel::ShowIntroLength(int16_t seconds) {
    char text[8];
    // The step through uint16_t keeps a negative count to five digits: -1 becomes "65535", where a
    // direct cast would give ten and be cut.
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(static_cast<uint16_t>(seconds)));
    SetText(IdIntroLength, text);
}

void TDisplayPanel::SetTrack(BYTE track, DWORD lengthMsf) {
    Format2(Texts.SelectedTrack, sizeof Texts.SelectedTrack, track);
    std::snprintf(Texts.TrackLength, sizeof Texts.TrackLength, "%02i:%02i", MCI_MSF_MINUTE(lengthMsf) % 100,
                  MCI_MSF_SECOND(lengthMsf) % 100);
}

void TDisplayPanel::ClearTrack() {
    std::strcpy(Texts.SelectedTrack, "00");
    std::strcpy(Texts.TrackLength, "00:00");
    Texts.StatusLine2[0] = Texts.StatusLine3[0] = Texts.StatusLine4[0] = '\0';
}

void TDisplayPanel::SetDisc(BYTE trackCount, DWORD lengthMsf) {
    Format2(Texts.TrackCount, sizeof Texts.TrackCount, trackCount);
    FormatTime(Texts.DiscLength, sizeof Texts.DiscLength, MCI_MSF_MINUTE(lengthMsf), MCI_MSF_SECOND(lengthMsf));
}

void TDisplayPanel::ClearDisc() {
    std::strcpy(Texts.TrackCount, "00");
    std::strcpy(Texts.DiscLength, "00:00");
}

// A text over 85 characters is cut; percent signs in it are copied as they are.
void TDisplayPanel::SetStatusLine1(const char* text) {
    std::snprintf(Texts.StatusLine1, sizeof Texts.StatusLine1, "%s", text);
}

std::function<bool(const char*)> TDisplayPanel::StatusLine1Fits() const {
    // Holds the control's handle, looked up now, and not the panel, so Attach must have run first.
    return [line = GetDlgItem(Dialog, IdStatusLine1)](const char* text) {
        if (!line) return true;
        RECT client;
        GetClientRect(line, &client);
        HDC dc = GetDC(line);
        SIZE extent;
        bool measured = GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &extent);
        ReleaseDC(line, dc);
        // A failed measurement counts as fitting, as does a text exactly as wide as the control.
        return !measured || extent.cx <= client.right;
    };
}

void TDisplayPanel::Transfer() {
    SetText(IdDiscLength, Texts.DiscLength);
    SetText(IdTrackCount, Texts.TrackCount);
    SetText(IdTrackLength, Texts.TrackLength);
    SetText(IdSelectedTrack, Texts.SelectedTrack);
    SetText(IdStatusLine1, Texts.StatusLine1);
    SetText(IdStatusLine2, Texts.StatusLine2);
    SetText(IdStatusLine3, Texts.StatusLine3);
    SetText(IdStatusLine4, Texts.StatusLine4);
}

void TDisplayPanel::SetText(int id, const char* text) { SetDlgItemText(Dialog, id, text); }
