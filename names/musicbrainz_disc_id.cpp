#include "names/musicbrainz_disc_id.h"

#include <discid/discid.h>

#include <memory>

namespace names {

std::string MusicBrainzDiscId(const cddb::TToc& toc) {
    if (!toc.Valid()) return {};
    // libdiscid's layout: [0] the lead-out, [1..n] the tracks' offsets.
    int offsets[100] = {};
    offsets[0] = static_cast<int>(toc.LeadOut);
    for (std::size_t i = 0; i < toc.Offsets.size(); ++i) offsets[i + 1] = static_cast<int>(toc.Offsets[i]);
    std::unique_ptr<DiscId, decltype(&discid_free)> disc(discid_new(), &discid_free);
    if (!disc || !discid_put(disc.get(), 1, static_cast<int>(toc.Offsets.size()), offsets)) return {};
    return discid_get_id(disc.get());
}

std::string MusicBrainzAttachUrl(const std::string& site, const cddb::TToc& toc) {
    std::string id = MusicBrainzDiscId(toc);
    if (id.empty()) return {};
    std::string tracks = std::to_string(toc.Offsets.size());
    std::string url = site;
    while (url.ends_with('/')) url.pop_back();
    url += "/cdtoc/attach?id=" + id + "&tracks=" + tracks + "&toc=1+" + tracks + "+" + std::to_string(toc.LeadOut);
    for (std::uint32_t offset : toc.Offsets) url += "+" + std::to_string(offset);
    return url;
}

}  // namespace names
