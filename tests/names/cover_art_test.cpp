// The front cover from the Cover Art Archive: what is asked for, and which
// answers count as a cover, against a server on the loopback interface.
#include <gtest/gtest.h>

#include "loopback_server.h"
#include "names/cover_art.h"
#include "names/musicbrainz_reply.h"

using testing_http::Routes;
using testing_http::TLoopbackServer;
using testing_http::TReply;

namespace {

// Runs names::FetchFrontCover against a TLoopbackServer, then checks the flag in a MusicBrainz
// reply that tells whether a release has a front picture. Routes fixes what the server replies,
// and At points the settings at it. What comes back shows how a reply was judged, and the server's
// own list of requests shows what was really sent.
const std::string Release = "0a1b2c3d-1111-2222-3333-444455556666";
// The text is a separate literal because its first letter is a hex digit: written straight after
// \xE0 it would become part of that escape.
const std::string Jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "a small picture";

names::TLookupSettings At(const TLoopbackServer& server) {
    names::TLookupSettings settings;
    settings.CoverArtUrl = server.Url() + "/";
    settings.TimeLimit = std::chrono::milliseconds(5000);
    return settings;
}

TEST(CoverArt, TheFrontThumbnailIsFetchedThroughTheArchivesRedirect) {
    TLoopbackServer server(Routes({{"/release/" + Release + "/front-250", TReply(307, "", {"Location: /images/front.jpg"})},
                                   {"/images/front.jpg", TReply(200, Jpeg)}}));
    EXPECT_EQ(names::FetchFrontCover(At(server), Release), Jpeg);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].Target, "/release/" + Release + "/front-250");
    EXPECT_TRUE(server.Requests()[0].UserAgent.starts_with("Sorvane/"));
}

TEST(CoverArt, WhatIsNoCoverGivesNothing) {
    struct Case {
        const char* what;
        TReply reply;
    };
    // The last body is MaxCoverSize plus the 19 bytes of Jpeg, so it starts like a good picture
    // and only its size can rule it out.
    const std::vector<Case> cases = {
        {"no cover", TReply(404, "not found")},
        {"not a JPEG", TReply(200, "<html>a page</html>")},
        {"too large for a thumbnail", TReply(200, Jpeg + std::string(names::MaxCoverSize, 'x'))},
    };
    for (const Case& c : cases) {
        TLoopbackServer server(Routes({{"/release/", c.reply}}));
        EXPECT_FALSE(names::FetchFrontCover(At(server), Release)) << c.what;
    }
    // Any target would get a good picture here, so an empty result can only come from the id being
    // refused beforehand.
    TLoopbackServer server(Routes({{"/", TReply(200, Jpeg)}}));
    for (const std::string& id : {std::string(), std::string("../../etc"), std::string("abc?x=1")}) {
        EXPECT_EQ(names::FrontCoverUrl(At(server), id), "") << id;
        EXPECT_FALSE(names::FetchFrontCover(At(server), id)) << id;
    }
    EXPECT_TRUE(server.Requests().empty()) << "an id that is none is never sent";
}

TEST(CoverArt, TheReplySaysWhichReleaseHasAFront) {
    std::string body = R"({"releases":[
      {"id":"0a1b2c3d-1111-2222-3333-444455556666","title":"With","status":"Official","cover-art-archive":{"front":true},
       "media":[{"tracks":[{"title":"a"}]}]},
      {"id":"ffff0000-1111-2222-3333-444455556666","title":"Without","cover-art-archive":{"front":false},
       "media":[{"tracks":[{"title":"a"}]}]}]})";
    // Neither release lists a disc "x", yet both are expected back: each has a medium with the one
    // track asked for.
    auto answers = names::ReadMusicBrainzReply(body, "x", 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].ReleaseId, Release);
    EXPECT_TRUE(answers[0].HasFrontCover);
    EXPECT_FALSE(answers[1].HasFrontCover);
}

}  // namespace
