#include "player/player_dialog.h"

// The names the user's CDDB collection keeps for the disc.
std::optional<TDiscNames> TPlayerDialog::SuggestedNames() { return CddbNames.Names(); }
