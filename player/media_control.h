// TMediaControl: the player as a media player of the desktop, whose sound
// menu, media keys and command-line clients read what it plays and press
// its buttons from afar. Every request becomes the command of one of the
// player's own buttons, sent to the main window as the button sends it, so
// the play modes and the queue decide what follows exactly as they do for a
// click. After every poll it tells the desktop what the player shows: the
// drive's state, the modes, and the names of the playing track, the disc and
// the artist from the title database.
#pragma once
#include <memory>
#include <string>

#include "platform/media_remote.h"
#include "platform/winapi.h"

class TPlayerDialog;

class TMediaControl {
public:
    explicit TMediaControl(TPlayerDialog& player) : Player(player) {}

    // On the user's session when there is one; silently none otherwise.
    void Connect();
    void Disconnect() { Remote.reset(); }

    // Reads the player anew and tells the desktop what changed.
    void Refresh();

    // What the desktop asks for.
    void Request(platform::MediaVerb verb);
    void Seek(int64_t offsetUs);
    void SetPosition(const std::string& trackKey, int64_t positionUs);
    void SetLoop(platform::MediaLoop loop);
    void SetShuffle(bool on);

    // What the desktop was last told.
    const platform::MediaState& State() const { return State_; }

private:
    platform::MediaState Describe();
    platform::MediaPlayback Playback() const;
    bool PausedInPlay() const;
    BYTE CurrentTrack() const;
    int64_t PositionIn(BYTE track) const;
    void DescribeTrack(platform::MediaState& state);
    void LearnDisc();
    int64_t TrackLengthUs(BYTE track);
    void Press(int id);
    void SeekTo(int64_t positionUs);

    TPlayerDialog& Player;
    std::unique_ptr<platform::MediaRemote> Remote;
    platform::MediaState State_;

    // The drive is asked for lengths only when the disc or the track
    // changes, not on every tick.
    BYTE KnownTrackCount = 0;  // 0: no disc learnt
    DWORD KnownDiscLength = 0;
    BYTE KnownTrack = 0;
    int64_t KnownTrackLengthUs = 0;
};
