// What the stand-in services answer for the tests' disc: a MusicBrainz
// release list, a CDDB server's query and read replies.
#pragma once
#include <string>
#include <vector>

#include "cddb/disc_id.h"
#include "names/names_lookup.h"

namespace testing_http {

// Supplies one three-track disc and replies that fit it, so that lookup tests can set up routes
// and compare results briefly. The id in DiscPath and in Release belongs to this Toc, and the
// track lists have its three tracks; change one and the others must follow.
inline const cddb::TToc Toc{{150, 15000, 30000}, 45000};
inline const std::string DiscPath =
    "/ws/2/discid/ohhlX44vA82K1SAvWfO52oJ_ZxQ-?inc=recordings+artist-credits&fmt=json";

inline std::string Release(const std::string& title, const std::string& status) {
    return R"({"title":")" + title + R"(","status":")" + status + R"(","date":"2004","country":"DE",
      "artist-credit":[{"name":"Sz\u0151ke","joinphrase":""}],
      "media":[{"discs":[{"id":"ohhlX44vA82K1SAvWfO52oJ_ZxQ-"}],"tracks":[{"title":"a"},{"title":"b"},{"title":"c"}]}]})";
}

inline std::string Releases(std::vector<std::string> releases) {
    std::string body = R"({"releases":[)";
    for (std::size_t i = 0; i < releases.size(); ++i) body += (i ? "," : "") + releases[i];
    return body + "]}";
}

inline const std::string CddbQueryOne = "200 rock 1b02b403 Ana / Blue Hours\r\n";
inline const std::string CddbRead =
    "210 rock 1b02b403 CD database entry follows\r\nDTITLE=Ana / Blue Hours\r\nTTITLE0=x\r\nTTITLE1=y\r\n"
    "TTITLE2=z\r\n.\r\n";

// Keeps the order of the candidates, so comparing titles also checks their ranking.
inline std::vector<std::string> Titles(const names::TLookupResult& result) {
    std::vector<std::string> titles;
    for (const auto& candidate : result.Candidates) titles.push_back(candidate.Title);
    return titles;
}

}  // namespace testing_http
