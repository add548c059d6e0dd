// The MusicBrainz disc id against ids worked out by hand (SHA-1 of the
// table of contents written in hex, base64 in the service's alphabet), the
// page where a disc is added, and the text conversion to the code page.
#include <gtest/gtest.h>

#include "names/closest_ansi.h"
#include "names/musicbrainz_disc_id.h"

namespace {

TEST(MusicBrainzDiscId, MatchesIdsWorkedByHand) {
    struct Case {
        cddb::TToc Toc;
        const char* Id;
    } cases[] = {
        {{{150, 15000, 30000}, 45000}, "ohhlX44vA82K1SAvWfO52oJ_ZxQ-"},
        {{{150, 23800, 40327, 62290}, 90000}, "UK0X3zvbgF1WmoQD3U.q0TimKPg-"},
        {{{}, 0}, ""},                   // no tracks: no disc
        {{{15000, 150}, 45000}, ""},     // tracks out of order
    };
    for (const Case& c : cases) EXPECT_EQ(names::MusicBrainzDiscId(c.Toc), c.Id);
}

TEST(MusicBrainzDiscId, AttachPageCarriesTheWholeTableOfContents) {
    cddb::TToc toc{{150, 15000, 30000}, 45000};
    EXPECT_EQ(names::MusicBrainzAttachUrl("https://musicbrainz.org/", toc),
              "https://musicbrainz.org/cdtoc/attach?id=ohhlX44vA82K1SAvWfO52oJ_ZxQ-&tracks=3"
              "&toc=1+3+45000+150+15000+30000");
}

TEST(ClosestAnsi, KeepsWhatTheCodePageHoldsAndFindsTheClosestLetterElse) {
    struct Case {
        const char* Utf8;
        const char* Ansi;
    } cases[] = {
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80"},                     // é and € are in the code page
        {"Erd\xc5\x91s \xc5\x81\xc3\xb3""d\xc5\xba", "Erdos L\xf3" "dz"},  // ő Ł ó ź
        {"\xc8\x98tefan \xc4\xb0stanbul", "Stefan Istanbul"},              // Ș İ
        {"\xe6\x97\xa5\xe6\x9c\xac \xd0\x96", "?? ?"},                      // no letter of ours
        {"two\nlines\ttab", "two lines tab"},                               // one line
        {"Caf\xe9", "Caf\xe9"},                                             // not UTF-8: the code page already
    };
    for (const Case& c : cases) EXPECT_EQ(names::ClosestAnsi(c.Utf8), c.Ansi) << c.Utf8;
}

}  // namespace
