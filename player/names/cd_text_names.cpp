#include "player/names/cd_text_names.h"

namespace {

// Room for the longest text the device hands out; the editor keeps 40
// characters of it.
constexpr DWORD TextRoom = 401;

std::optional<std::string> Item(TCdAudio& cd, DWORD item, BYTE track) {
    char text[TextRoom] = "";
    if (cd.DiscText(item, track, text, sizeof text) != 0) return std::nullopt;
    return std::string(text);
}

bool HasAnyName(const TOfferedNames& names) {
    if (!names.Artist.empty() || !names.Title.empty()) return true;
    for (const auto& track : names.Tracks)
        if (!track.empty()) return true;
    return false;
}

}  // namespace

std::optional<TOfferedNames> CdTextNames(TCdAudio& cd, BYTE trackCount) {
    TOfferedNames names;
    auto artist = Item(cd, MCI_INFO_CDTEXT_PERFORMER, 0);
    auto title = Item(cd, MCI_INFO_CDTEXT_TITLE, 0);
    if (!artist || !title) return std::nullopt;
    names.Artist = *artist;
    names.Title = *title;
    for (BYTE track = 1; track <= trackCount; ++track) {
        auto name = Item(cd, MCI_INFO_CDTEXT_TITLE, track);
        if (!name) return std::nullopt;
        names.Tracks.push_back(*name);
    }
    if (!HasAnyName(names)) return std::nullopt;
    return names;
}
