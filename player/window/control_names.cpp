// The words for the player's picture buttons are the ones their pictures
// show, written out; the digital display's fields say what they count.
#include "player/window/control_names.h"

#include "player/core/player_ids.h"

namespace player {

std::span<const ControlName> MainWindowNames() {
    static constexpr ControlName names[] = {
        {IdPlay, "Play"},
        {IdStop, "Stop"},
        {IdSkipPrev, "Skip previous"},
        {IdSkipNext, "Skip next"},
        {IdPause, "Pause"},
        {IdRewind, "Rewind"},
        {IdFastForward, "Fast forward"},
        {IdTens, "Tracks 10 to 19"},
        {IdTwenties, "Tracks 20 to 29"},
        {IdRepeat, "Repeat"},
        {IdRandom, "Random"},
        {IdPpRepeat, "p to p repeat"},
        {IdIntroscan, "Introscan"},
        {IdQueueMode, "Queue"},
        {IdEject, "Eject"},
        {IdEditInfo, "Edit CD info"},
        {IdVolume, "Volume"},
        {IdMarkTrack, "Mark track"},
        {IdUnmarkTrack, "Unmark track"},
        {IdMarkAll, "Mark all"},
        {IdAbout, "About"},
        {IdExit, "Exit"},
        {IdIntroUp, "Longer introscan"},
        {IdIntroDown, "Shorter introscan"},
        {IdIntroLength, "Introscan length %s seconds"},
        {IdActivity, "Drive activity"},
        {IdPositionTime, "Time %s"},
        {IdPositionTrack, "Track %s"},
        {IdTrackLength, "Length %s"},
        {IdSelectedTrack, "Selected track %s"},
        {IdDiscLength, "Disc length %s"},
        {IdTrackCount, "Tracks on disc %s"},
    };
    return names;
}

// CDDBASEM: its labels follow the fields in the template; the answers from
// the internet have a line above them that tells how the lookup goes, not
// what the list is.
std::span<const ControlName> InfoEditorNames() {
    static constexpr ControlName names[] = {
        {300, "Artist/group name"},
        {400, "CD-title"},
        {102, "Track name"},
        {200, "Track %s"},
        {106, "Names from the internet"},
    };
    return names;
}

// VOLUMEDLG: the two bars have no label of their own.
std::span<const ControlName> VolumePanelNames() {
    static constexpr ControlName names[] = {
        {101, "Left volume"},
        {102, "Right volume"},
    };
    return names;
}

// ABOUT: the picture that spins when clicked.
std::span<const ControlName> AboutBoxNames() {
    static constexpr ControlName names[] = {{333, "Spin the disc"}};
    return names;
}

}  // namespace player
