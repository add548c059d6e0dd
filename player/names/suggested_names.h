// Where the names offered for a disc the database does not know come from:
// first the names the user already gave it in another program (a CDDB
// file), then the names the disc carries itself (its CD-Text).
#pragma once
#include <optional>

#include "cdpanel/cd_audio.h"
#include "player/names/cddb_names.h"
#include "player/names/offered_names.h"

std::optional<TOfferedNames> SuggestedNames(const TCddbNames& cddb, TCdAudio& cd, BYTE trackCount);
