// Where the names offered for a disc the database does not know come from:
// first the names the user already gave it in another program (a CDDB
// file), then the names the disc carries itself (its CD-Text).
#include "player/cd_text_names.h"
#include "player/player_dialog.h"

std::optional<TDiscNames> TPlayerDialog::SuggestedNames() {
    if (auto names = CddbNames.Names()) return names;
    return CdTextNames(Cd, TrackCount_);
}
