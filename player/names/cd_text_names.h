// The names the disc in the drive carries as CD-Text, asked of the CD device
// item by item: the disc's performer and title and each track's title.
#pragma once
#include <optional>

#include "cdpanel/cd_audio.h"
#include "player/names/offered_names.h"

// Nothing when the disc carries no names, or when any answer was refused
// (damaged or too long): a disc is named from its CD-Text whole or not at all.
std::optional<TOfferedNames> CdTextNames(TCdAudio& cd, BYTE trackCount);
