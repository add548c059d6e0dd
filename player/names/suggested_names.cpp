#include "player/names/suggested_names.h"

#include "player/names/cd_text_names.h"

std::optional<TOfferedNames> SuggestedNames(const TCddbNames& cddb, TCdAudio& cd, BYTE trackCount) {
    if (auto names = cddb.Names()) return names;
    return CdTextNames(cd, trackCount);
}
