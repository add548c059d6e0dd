// Where the names offered for a disc the database does not know come from.
#include "player/cd_text_names.h"
#include "player/player_dialog.h"

std::optional<TDiscNames> TPlayerDialog::SuggestedNames() {
    return CdTextNames(Cd, TrackCount_);
}
