// The readers of the two services' replies, on replies written after the
// services' documentation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "names/cddb_reply.h"
#include "names/musicbrainz_reply.h"

namespace {

const char* const DiscId = "ohhlX44vA82K1SAvWfO52oJ_ZxQ-";

std::string Corpus(const std::string& name) {
    std::ifstream file(std::string(SORVANE_NAMES_CORPUS) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(MusicBrainzReply, OfficialReleaseFirstTracksOfTheMediumCarryingTheDisc) {
    auto answers = names::ReadMusicBrainzReply(Corpus("musicbrainz/two_releases.json"), DiscId, 3);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].Artist, "Ana Kovac");
    EXPECT_EQ(answers[0].Tracks, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
    EXPECT_EQ(answers[0].Year, "1999");
    EXPECT_EQ(answers[0].Where, "GB");
    EXPECT_EQ(answers[1].Artist, "Ana Kovac & \xd8" "deg\xe5rd");
    EXPECT_EQ(answers[1].Tracks, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(answers[1].Source, names::TSource::MusicBrainz);
}

TEST(MusicBrainzReply, DamagedOrEmptyRepliesGiveNoAnswers) {
    std::string deep(100000, '[');
    for (const std::string& body : {std::string(R"({"error":"Not Found","help":"..."})"), std::string("{\"releases\": [{"),
                                    std::string("<html>busy</html>"), std::string(R"({"releases": 7})"),
                                    std::string(R"({"releases": [{"media": [{"tracks": 3}]}]})"), deep})
        EXPECT_TRUE(names::ReadMusicBrainzReply(body, DiscId, 3).empty()) << body.substr(0, 40);
}

TEST(CddbReply, QueryRepliesListTheirMatchesInOrder) {
    struct Case {
        std::string Body;
        std::vector<std::string> Ids;
    } cases[] = {
        {"200 rock 1b02b403 Ana / Blue Hours\r\n", {"1b02b403"}},
        {Corpus("cddb_reply/query_211"), {"1b02b403", "1b02b404"}},
        {"210 Found exact matches\r\njazz 0a0b0c0d A / B\r\n.\r\nrock 11111111 after the end\r\n", {"0a0b0c0d"}},
        {"202 No match for disc ID 1b02b403.\r\n", {}},
        {"409 No handshake\r\n", {}},
        {"211 list\r\n../.. 1b02b403 path in the category\r\nrock 1b02b4 short id\r\n.\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const auto& match : names::ReadCddbQueryReply(c.Body)) ids.push_back(match.DiscId);
        EXPECT_EQ(ids, c.Ids) << c.Body;
    }
    auto matches = names::ReadCddbQueryReply(Corpus("cddb_reply/query_211"));
    EXPECT_EQ(matches[1].Category, "misc");
    EXPECT_EQ(matches[1].Title, "Other / Disc");
}

TEST(CddbReply, ReadReplyGivesTheEntrysNamesInTheCodePage) {
    auto answer = names::ReadCddbReadReply(Corpus("cddb_reply/read_210"), "rock");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Source, names::TSource::Cddb);
    EXPECT_EQ(answer->Artist, "Ana Kovac");
    EXPECT_EQ(answer->Title, "Blue Hours");
    EXPECT_EQ(answer->Tracks, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(answer->Year, "1999");
    EXPECT_EQ(answer->Where, "rock");
    EXPECT_FALSE(names::ReadCddbReadReply("401 rock 1b02b403 No such CD entry in database.\r\n", "rock"));
    EXPECT_FALSE(names::ReadCddbReadReply("210 rock 1b02b403 entry follows\r\n# no names\r\n.\r\n", "rock"));
}

}  // namespace
