// TCdAudio: a program's instance of the CD device, the player's and the
// saver's alike. It keeps the MCI parameter blocks, and each verb sends one
// command with this instance. The play block keeps the end point of the
// last play, towards which a seek or a resume plays on.
#pragma once
#include <optional>

#include "platform/mci.h"

class TCdAudio {
public:
    // An instance already open (deviceId not 0), or one still to open.
    explicit TCdAudio(UINT deviceId = 0) : DeviceId_(deviceId) {}

    // Opens the device shareable and sets the time format to TMSF. False when
    // it could not be opened: the instance is then 0 and every later command
    // fails quietly until an Open succeeds.
    bool Open();
    void Close();

    // One status item, of the disc or of a track; a failed query leaves the
    // last answer.
    DWORD Status(DWORD item, BYTE track = 0);
    bool CanEject();
    // One status item, or nothing when the device refused the query (the
    // last answer then stays the one Status gives).
    std::optional<DWORD> Query(DWORD item, BYTE track = 0);
    // MCI_FORMAT_TMSF is the player's; another is set only for a moment.
    void SetTimeFormat(DWORD format);
    // One CD-Text item (MCI_INFO_CDTEXT_TITLE or MCI_INFO_CDTEXT_PERFORMER)
    // of the disc, or of a track when track is not 0, as ANSI text in dest.
    // Returns the device's result, 0 for success; dest is empty otherwise.
    DWORD DiscText(DWORD item, BYTE track, char* dest, DWORD size);

    // A play with the shared block as it stands, or from a start point: dwFrom
    // is set and MCI_FROM added. Both return the device's result, 0 for success.
    DWORD Play(DWORD flags);
    DWORD PlayFrom(DWORD from, DWORD flags);
    // Plays on after an interruption, told when the play ends: towards the end
    // point of the interrupted play when it has one (the drive goes on from
    // where it stands), else from `from` to the end of the disc.
    DWORD PlayOn(DWORD from);

    void Stop();
    void Pause();
    void SetDoor(bool open);

    UINT DeviceId() const { return DeviceId_; }  // 0 when the device could not be opened
    // The window told when a play ends.
    void NotifyTo(HWND window) { PlayParams_.dwCallback = window; }
    // The end point of the next play: a track number, or 0 for none (the
    // end of the disc).
    void SetEndPoint(DWORD to) { PlayParams_.dwTo = to; }
    const MCI_PLAY_PARMS& PlayParams() const { return PlayParams_; }

private:
    UINT DeviceId_ = 0;
    MCI_PLAY_PARMS PlayParams_;
    MCI_OPEN_PARMS OpenParams;
    MCI_STATUS_PARMS StatusParams;
    MCI_SET_PARMS SetParams;
    MCI_GENERIC_PARMS GenericParams;  // its callback stays 0: no notifications
};
