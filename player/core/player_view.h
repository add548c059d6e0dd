// TPlayerView: what the player core asks of the window that shows it. The
// core decides what plays and what the displays say; the view only draws
// and tells the user.
#pragma once
#include "platform/mci.h"

class TDiscNames;
class TTrackQueue;
class TVolumeDialog;

class TPlayerView {
public:
    virtual ~TPlayerView() = default;

    // A mode's check box.
    virtual void ShowCheck(int id, bool on) = 0;
    virtual void ShowMessage(const char* text, UINT icon) = 0;
    // The caption: the program's name and a suffix such as " (Stop)".
    virtual void ShowCaption(const char* suffix) = 0;
    // The caption while `track` plays: its name, else its number.
    virtual void ShowPlayingTrack(BYTE track) = 0;
    // The drive starts playing; from a standstill the picture lights up.
    virtual void ShowPlayStart(bool fromStandstill) = 0;

    // The position display, written at once.
    virtual void ShowPosition(BYTE minutes, BYTE seconds) = 0;
    virtual void ShowPositionTrack(BYTE track) = 0;
    virtual void ShowNoPosition() = 0;
    virtual void ShowStatusLine1(const char* text) = 0;

    // The selected track: its number, length, names and where it stands in
    // the queue (none when queue mode is off); without the queue, status
    // line 1 shows `line1`.
    virtual void ShowTrack(BYTE track, DWORD lengthMsf, TTrackQueue* queue, const char* line1) = 0;
    virtual void ShowNoTrack() = 0;
    virtual void ShowDisc(BYTE trackCount, DWORD lengthMsf) = 0;
    virtual void ShowNoDisc() = 0;
    // A disc worth looking up: the editor loads its names.
    virtual void LoadDiscNames(DWORD lengthMsf, BYTE trackCount) = 0;

    // What the desktop's media controls reach besides the core: the disc's
    // names (none before the editor that holds them is made).
    virtual const TDiscNames* DiscNames() = 0;
    virtual TVolumeDialog* VolumeDialog() = 0;
    virtual void Raise() = 0;
    virtual void Close() = 0;
};
