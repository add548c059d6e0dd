// TPlayerCore: the player without its window. It keeps the flags the
// player's behaviour is written in and decides what the drive does: the
// transport, the end of a play and the modes that choose what follows
// (repeat, random, the queue, intro scan, point-to-point repeat), the status
// poll and the seek that the buttons and the desktop drive. What it has to
// show it tells its TPlayerView.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "cdpanel/cd_audio.h"
#include "player/names/cddb_names.h"
#include "player/names/offered_names.h"
#include "player/core/player_view.h"
#include "player/core/pp_repeat.h"
#include "player/core/random_track.h"
#include "player/core/shared_state.h"
#include "player/core/track_queue.h"

class TPlayerCore {
public:
    explicit TPlayerCore(TPlayerView& view);

    // Opens the drive, whose plays report their end to `notify`; false when
    // it could not be opened (every later command then fails quietly).
    bool Open(HWND notify);
    void Close() { Cd.Close(); }

    // The command of one of the player's buttons; false for one that is not
    // the core's (the panels, help, the editor).
    bool Command(int id);
    // The status timer's tick.
    void Poll();
    // A play ended, with the code the drive sent.
    void EndOfPlay(WPARAM code);

    // What the desktop's media controls do besides pressing buttons.
    // SKIP NEXT (delta 1) or SKIP PREV (-1) that leaves the drive as it is:
    // stopped it only selects; paused it stays paused at the new track.
    void SelectWithoutPlaying(int delta);
    // Where a seek ends: the drive plays from the target, as when a seek
    // button is let go.
    void PlayFromSeek(DWORD target);
    // Names for a disc the database does not know: a CDDB file's, else the
    // disc's own CD-Text.
    std::optional<TOfferedNames> SuggestedNames();
    // The table of contents of the disc in the drive, as the network lookups ask for it.
    const std::optional<cddb::TToc>& DiscToc() const { return CddbNames.Toc(); }
    // The names' own message on status line 1 ("" withdraws it). The queue's
    // text, the point-to-point message and the sound note keep the line
    // while they hold it; the message shows when the line is free again.
    void ShowNamesMessage(const char* text);

    // What the seek and intro-length buttons do while held.
    void SetSeeking(bool on) { Shared_.Seeking = on; }
    void MoveSeekTarget(DWORD target) { Shared_.CurrentPosition = target; }
    // What ends every seek: the drive plays from the target towards the end
    // point of the last play, and reports the end as after every play.
    void PlayFromSeekTarget();
    void SetIntroLength(int16_t seconds) { Shared_.IntroLength = seconds; }

    const TPlayerShared& Shared() const { return Shared_; }
    TCdAudio& CdAudio() { return Cd; }
    BYTE SelectedTrack() const { return SelectedTrack_; }
    BYTE TrackCount() const { return TrackCount_; }
    bool Paused() const { return Paused_; }
    bool PlayActive() const { return PlayActive_; }
    int PlayKind() const { return PlayKind_; }
    bool TensOn() const { return TensOn_; }
    bool TwentiesOn() const { return TwentiesOn_; }
    const TTrackQueue* Queue() const { return Queue_.get(); }  // none before queue mode was first on
    DWORD ModeSeen() const { return LastMode; }
    bool RepeatIsOn() const { return RepeatOn; }
    bool RandomIsOn() const { return RandomOn; }

private:
    // The status poll and the refreshes it shares with the commands.
    void ModeChanged(DWORD mode);
    void TrackChanged(BYTE track);
    DWORD UpdateTrackInfo();
    void UpdateDiscInfo();
    bool NoDisc() const;
    void CheckSound();

    // Transport.
    void PlayTrack(BYTE track);
    void Play();
    void Stop();
    void Eject();
    void EndListening();
    void Pause();
    void Skip(int delta);
    void StepSelection(int delta);
    void Keypad(int id);
    void ToggleTens();
    void ToggleTwenties();

    // The modes that decide what follows a play.
    void ToggleRepeat();
    void ToggleRandom();
    void ToggleIntroscan();
    void IntroScanNext();
    void TogglePpRepeat();

    // The queue of marked tracks.
    void ToggleQueue();
    void MarkTrack();
    void UnmarkTrack();
    void MarkAll();

    void Flip(bool& flag, int id, bool partnerOn, void (TPlayerCore::*partnerCommand)());
    void ShowPpMessage(const char* text);

    TPlayerView& View;
    TPlayerShared Shared_;
    TCdAudio Cd;
    TPpRepeat PpRepeat;
    TCddbNames CddbNames{Cd};
    TRandomTrack Random;                  // seeded from the clock once, here
    std::unique_ptr<TTrackQueue> Queue_;  // made anew each time queue mode is switched on

    BYTE SelectedTrack_ = 1;
    BYTE TrackCount_ = 0;
    DWORD LastMode = MCI_MODE_NOT_READY;
    int PlayKind_ = 0;
    bool PlayActive_ = false;
    bool Paused_ = false;
    DWORD PausePosition = 0;
    bool RepeatOn = false, RandomOn = false, IntroScanOn = false;
    bool TensOn_ = false, TwentiesOn_ = false;
    bool QueueOn = false;
    BYTE LastSecond = 0;
    // Set while the end of play runs for a track 1 that could not be played:
    // what follows must not pick track 1 again, or it would start over without
    // end.
    bool PassingTrackOne = false;
    // Until the first poll has seen the drive, the player knows neither the
    // disc nor its tracks, so a PLAY could not move on past a track 1 that
    // cannot play; it is carried out by that poll instead.
    bool DriveStateSeen = false;
    bool PlayAwaitingFirstPoll = false;
    // What the device last said of its sound ("" while it is heard), whether
    // status line 1 was given the note, and the polls until it is asked again.
    std::string SoundProblem;
    bool SoundNoteShown = false;
    int SoundCheckIn = 0;
    // Who wrote status line 1 last: the track's refresh (the queue's text,
    // else the names' message), the point-to-point repeat or the sound note.
    enum class TLine1 { Track, PpRepeat, SoundNote };
    TLine1 Line1Holds = TLine1::Track;
    std::string NamesMessage;
};
