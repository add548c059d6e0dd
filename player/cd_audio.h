// TCdAudio: the player's instance of the CD device. It keeps the MCI
// parameter blocks, and each verb sends one command with this instance. The play block itself is
// shared (TPlayerShared::PlayParams), because the seek buttons resume plays
// towards its end point too.
#pragma once
#include <optional>

#include "platform/mci.h"
#include "player/shared_state.h"

class TCdAudio {
public:
    explicit TCdAudio(TPlayerShared& shared) : Shared(shared) {}

    // Opens the device shareable and sets the time format to TMSF. False when
    // it could not be opened: the instance is then 0 and every later command
    // fails quietly.
    bool Open();
    void Close();

    // One status item, of the disc or of a track; a failed query leaves the
    // last answer.
    DWORD Status(DWORD item, BYTE track = 0);
    bool CanEject();
    // One status item, or nothing when the device refused the query.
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

private:
    TPlayerShared& Shared;
    MCI_OPEN_PARMS OpenParams;
    MCI_STATUS_PARMS StatusParams;
    MCI_SET_PARMS SetParams;
    MCI_GENERIC_PARMS GenericParams;  // its callback stays 0: no notifications
};
