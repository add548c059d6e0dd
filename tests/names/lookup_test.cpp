// Whole lookups against a server on the loopback interface that answers as
// the services' documentation says they do, and as they fail.
#include <gtest/gtest.h>

#include <atomic>

#include "loopback_server.h"
#include "service_replies.h"
#include "names/names_lookup.h"

namespace {

using namespace testing_http;
using namespace std::chrono_literals;

struct Lookup {
    names::TLookupSettings Settings;
    names::TRequestPacer Pacer{100ms};

    Lookup(const TLoopbackServer& musicBrainz, const TLoopbackServer* cddbServer = nullptr) {
        Settings.MusicBrainzUrl = musicBrainz.Url();
        Settings.CddbUrl = cddbServer ? cddbServer->Url() + "/~cddb/cddb.cgi" : "";
        Settings.CddbUser = cddbServer ? "ana@example.org" : "";
        Settings.Version = "0.1";
    }
    names::TLookupResult Run() { return names::LookUpNames(Settings, Toc, Pacer); }
};

TEST(NamesLookup, OneReleaseFromEachServiceMusicBrainzFirst) {
    TLoopbackServer musicBrainz(Routes({{DiscPath, {200, Releases({Release("Nyár", "Official")})}}}));
    TLoopbackServer cddbServer(Routes({{"/~cddb/cddb.cgi?cmd=cddb+query+", {200, CddbQueryOne}},
                                       {"/~cddb/cddb.cgi?cmd=cddb+read+rock+1b02b403&", {200, CddbRead}}}));
    Lookup lookup(musicBrainz, &cddbServer);
    auto result = lookup.Run();
    EXPECT_TRUE(result.AnyAnswered);
    ASSERT_EQ(Titles(result), (std::vector<std::string>{"Ny\xe1r", "Blue Hours"}));
    EXPECT_EQ(result.Candidates[0].Artist, "Szoke");
    EXPECT_EQ(result.Candidates[1].Tracks, (std::vector<std::string>{"x", "y", "z"}));

    auto seen = musicBrainz.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].UserAgent, "Sorvane/0.1 ( https://sorvane.example.org/ )");
    auto asked = cddbServer.Requests();
    ASSERT_EQ(asked.size(), 2u);
    std::string query = "/~cddb/cddb.cgi?cmd=cddb+query+" + cddb::DiscIdText(cddb::DiscId(Toc)) +
                        "+3+150+15000+30000+600&hello=ana%40example.org+example.org+Sorvane+0.1&proto=6";
    EXPECT_EQ(asked[0].Target, query);
}

TEST(NamesLookup, SeveralAnswersBestFirstAndNoMatchAtAll) {
    TLoopbackServer three(Routes({{DiscPath, {200, Releases({Release("B", "Bootleg"), Release("A", "Official"),
                                                             Release("C", "Official")})}}}));
    EXPECT_EQ(Titles(Lookup(three).Run()), (std::vector<std::string>{"A", "C", "B"}));

    TLoopbackServer none(Routes({{DiscPath, {404, R"({"error":"Not Found"})"}}}));
    TLoopbackServer cddbNone(Routes({{"/~cddb/", {200, "202 No match for disc ID 1b02b403.\r\n"}}}));
    auto result = Lookup(none, &cddbNone).Run();
    EXPECT_TRUE(result.Candidates.empty());
    EXPECT_TRUE(result.AnyAnswered);  // no match, which is not a failure
}

TEST(NamesLookup, BusyServiceIsAskedOnceMoreAfterItsWait) {
    std::atomic<int> calls = 0;
    TLoopbackServer musicBrainz([&](const std::string&) {
        return ++calls == 1 ? TReply{503, "slow down", {"Retry-After: 1"}, {}}
                            : TReply{200, Releases({Release("Late", "Official")}), {}, {}};
    });
    Lookup lookup(musicBrainz);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Titles(lookup.Run()), (std::vector<std::string>{"Late"}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(calls, 2);

    calls = -10;  // busy every time: asked twice, then given up
    TLoopbackServer alwaysBusy([&](const std::string&) { return ++calls, TReply{503, "", {}, {}}; });
    EXPECT_FALSE(Lookup(alwaysBusy).Run().AnyAnswered);
    EXPECT_EQ(calls, -8);
}

TEST(NamesLookup, FailuresGiveNothingWithinTheTimeLimit) {
    // A good reply but for its size: refused, not read.
    std::string huge = R"({"releases":[)" + Release("Big", "Official") + std::string(3 * 1024 * 1024, ' ') + "]}";
    struct Case {
        const char* What;
        TReply Reply;
    } cases[] = {
        {"slow", {200, Releases({Release("Too late", "Official")}), {}, 30s}},
        {"malformed", {200, "{\"releases\": [{\"title\": ", {}, {}}},
        {"huge", {200, huge, {}, {}}},
        {"server error", {500, "", {}, {}}},
    };
    for (const Case& c : cases) {
        TLoopbackServer server(Routes({{"/", c.Reply}}));
        Lookup lookup(server);
        lookup.Settings.TimeLimit = 500ms;
        auto start = std::chrono::steady_clock::now();
        auto result = lookup.Run();
        EXPECT_TRUE(result.Candidates.empty()) << c.What;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.What;
    }
    names::TLookupSettings nowhere;  // nothing listens on port 9 of the loopback
    nowhere.MusicBrainzUrl = "http://127.0.0.1:9";
    names::TRequestPacer pacer;
    EXPECT_FALSE(names::LookUpNames(nowhere, Toc, pacer).AnyAnswered);
}

TEST(NamesLookup, RedirectsAreFollowedWithinLimits) {
    TLoopbackServer musicBrainz(Routes({{"/moved" + DiscPath, {200, Releases({Release("Here", "Official")})}},
                                        {"/loop", {302, "", {"Location: /loop"}, {}}},
                                        {DiscPath, {301, "", {"Location: /moved" + DiscPath}, {}}}}));
    EXPECT_EQ(Titles(Lookup(musicBrainz).Run()), (std::vector<std::string>{"Here"}));

    TLoopbackServer looping(Routes({{"/", {302, "", {"Location: /loop"}, {}}}}));
    Lookup lookup(looping);
    EXPECT_FALSE(lookup.Run().AnyAnswered);
    EXPECT_LE(looping.Requests().size(), 4u);  // the first request and three redirects
}

TEST(NamesLookup, NoCddbUserNoCddbRequest) {
    TLoopbackServer musicBrainz(Routes({{DiscPath, {404, "{}"}}}));
    TLoopbackServer cddbServer(Routes({{"/", {200, CddbQueryOne}}}));
    Lookup lookup(musicBrainz, &cddbServer);
    lookup.Settings.CddbUser.clear();
    lookup.Run();
    EXPECT_TRUE(cddbServer.Requests().empty());
}

}  // namespace
