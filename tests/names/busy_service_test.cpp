// A busy or slow service must cost a lookup no more than its time limit, and
// cost the lookups after it nothing: Retry-After read safely and kept to the
// lookup that heard it, the MusicBrainz pace left as it was by a lookup that
// sent nothing, and one service's answers never held back by the other's.
#include <gtest/gtest.h>

#include <optional>

#include "loopback_server.h"
#include "manual_lookup_clock.h"
#include "names/retry_after.h"
#include "reply_gate.h"
#include "service_replies.h"

namespace {

using namespace testing_http;
using namespace std::chrono_literals;
using TTime = names::TLookupClock::TTime;

TEST(RetryAfter, SecondsAndDatesAreReadClampedAndAnythingElseIsNot) {
    const auto now = TManualLookupClock::CalendarAtStart;  // Fri, 06 Nov 2026 08:49:37 GMT
    const std::optional<std::chrono::seconds> none;
    struct Case {
        const char* Value;
        std::optional<std::chrono::seconds> Wait;
    } cases[] = {
        {"2", 2s},
        {" 7\r\n", 7s},
        {"0", 0s},
        {"3600", 3600s},
        {"9223372036854775807", names::MaxRetryAfter},
        {"99999999999999999999999999999999", names::MaxRetryAfter},
        {"-5", none},
        {"+5", none},
        {"1.5", none},
        {"soon", none},
        {"", none},
        {"Fri, 06 Nov 2026 08:50:07 GMT", 30s},    // the form a server sends
        {"Friday, 06-Nov-26 08:50:07 GMT", 30s},   // two forms a client must still read
        {"Fri Nov  6 08:50:07 2026", 30s},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 0s},     // already past
        {"Fri, 31 Dec 9999 23:59:59 GMT", names::MaxRetryAfter},
    };
    for (const Case& c : cases) EXPECT_EQ(names::ReadRetryAfter(c.Value, now), c.Wait) << '"' << c.Value << '"';
}

struct ManualLookup {
    names::TLookupSettings Settings;
    names::TRequestPacer Pacer{1s};
    TManualLookupClock Clock;

    explicit ManualLookup(const TLoopbackServer& musicBrainz) {
        Settings.MusicBrainzUrl = musicBrainz.Url();
        Settings.CddbUrl.clear();
        Settings.Version = "0.1";
    }
    names::TLookupResult Run(const std::atomic<bool>* cancel = nullptr) {
        return names::LookUpNames(Settings, Toc, Pacer, cancel, {}, Clock);
    }
};

TEST(BusyMusicBrainz, ARetryAfterIsWaitedOnlyWhenItEndsWithinTheLookup) {
    // The service is busy once, then answers. The pacer and the clock start
    // afresh for each case; the first request goes at once.
    struct Case {
        std::vector<std::string> Busy;       // the 503's headers
        std::optional<std::chrono::seconds> Waited;  // until the second request; none: not asked again
    } cases[] = {
        {{"Retry-After: 2"}, 2s},
        {{"Retry-After: 0"}, 1s},  // the service's pace still holds
        {{"Retry-After: 3600"}, std::nullopt},
        {{"Retry-After: 9223372036854775807"}, std::nullopt},
        {{"Retry-After: -5"}, 1s},  // unreadable: as without one
        {{"Retry-After: soon"}, 1s},
        {{}, 1s},
        {{"Retry-After: Fri, 06 Nov 2026 08:49:40 GMT"}, 3s},
        {{"Retry-After: Fri, 06 Nov 2026 09:49:37 GMT"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string what = c.Busy.empty() ? "no Retry-After" : c.Busy[0];
        std::atomic<int> calls = 0;
        TLoopbackServer musicBrainz([&](const std::string&) {
            return ++calls == 1 ? TReply{503, "slow down", c.Busy, {}}
                                : TReply{200, Releases({Release("Late", "Official")}), {}, {}};
        });
        ManualLookup lookup(musicBrainz);
        auto result = lookup.Run();
        auto sleeps = lookup.Clock.Sleeps();
        for (TTime until : sleeps) EXPECT_LE(until, TManualLookupClock::Start + 10s) << what << ": past the deadline";
        if (c.Waited) {
            EXPECT_EQ(calls, 2) << what;
            EXPECT_EQ(Titles(result), (std::vector<std::string>{"Late"})) << what;
            ASSERT_EQ(sleeps.size(), 1u) << what;
            EXPECT_EQ(sleeps[0] - TManualLookupClock::Start, *c.Waited) << what;
        } else {
            EXPECT_EQ(calls, 1) << what;
            EXPECT_FALSE(result.AnyAnswered) << what;
            EXPECT_TRUE(sleeps.empty()) << what << ": a wait past the deadline is not begun";
        }
    }
}

TEST(BusyMusicBrainz, AnHourItAskedForHoldsUpNoLaterLookup) {
    std::atomic<bool> busy = true;
    TLoopbackServer musicBrainz([&](const std::string&) {
        return busy ? TReply{503, "", {"Retry-After: 3600"}, {}}
                    : TReply{200, Releases({Release("Now", "Official")}), {}, {}};
    });
    ManualLookup lookup(musicBrainz);
    EXPECT_FALSE(lookup.Run().AnyAnswered);
    busy = false;
    EXPECT_EQ(Titles(lookup.Run()), (std::vector<std::string>{"Now"}));
    // The one wait is the service's pace of one request a second.
    EXPECT_EQ(lookup.Clock.Sleeps(), (std::vector<TTime>{TManualLookupClock::Start + 1s}));
}

TEST(RequestPacer, AWaitThatEndsWithoutARequestLeavesThePacerAsItWas) {
    struct Case {
        const char* What;
        std::chrono::milliseconds Limit;
        bool Cancelled;
    } cases[] = {
        {"cancelled while it waited", 10s, true},
        {"its turn past its deadline", 500ms, false},
    };
    for (const Case& c : cases) {
        TManualLookupClock clock;
        names::TRequestPacer pacer(1s);
        names::TLookupBudget first(clock, 10s, nullptr);
        ASSERT_TRUE(pacer.WaitTurn(first, clock.Now())) << c.What;  // sent at Start

        std::atomic<bool> cancel = false;
        if (c.Cancelled) clock.WhileAsleep = [&](TTime) { cancel = true; };
        names::TLookupBudget givenUp(clock, c.Limit, &cancel);
        EXPECT_FALSE(pacer.WaitTurn(givenUp, clock.Now())) << c.What;
        clock.WhileAsleep = nullptr;

        // The next request may go a second after the one that went, as if
        // the lookup that gave up had never asked.
        clock.Advance(1s);
        std::size_t slept = clock.Sleeps().size();
        names::TLookupBudget next(clock, 10s, nullptr);
        EXPECT_TRUE(pacer.WaitTurn(next, clock.Now())) << c.What;
        EXPECT_EQ(clock.Sleeps().size(), slept) << c.What << ": the next request waited";
    }
}

TEST(NamesLookup, CddbAnswersAreToldBeforeASlowMusicBrainzFinishes) {
    TReplyGate musicBrainzAnswers;
    TLoopbackServer musicBrainz([&](const std::string&) {
        musicBrainzAnswers.Wait();
        return TReply{200, Releases({Release("Nyár", "Official")}), {}, {}};
    });
    TLoopbackServer cddbServer(Routes({{"/~cddb/cddb.cgi?cmd=cddb+query+", {200, CddbQueryOne}},
                                       {"/~cddb/cddb.cgi?cmd=cddb+read+", {200, CddbRead}}}));
    names::TLookupSettings settings;
    settings.MusicBrainzUrl = musicBrainz.Url();
    settings.CddbUrl = cddbServer.Url() + "/~cddb/cddb.cgi";
    settings.CddbUser = "ana@example.org";
    settings.TimeLimit = 30s;
    names::TRequestPacer pacer;

    std::vector<names::TLookupResult> told;
    auto result = names::LookUpNames(settings, Toc, pacer, nullptr, [&](const names::TLookupResult& soFar) {
        told.push_back(soFar);
        musicBrainzAnswers.Open();  // let MusicBrainz answer once the CDDB server's answer is out
    });
    musicBrainzAnswers.Open();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(Titles(told[0]), (std::vector<std::string>{"Blue Hours"}));
    EXPECT_FALSE(told[0].Finished);
    EXPECT_EQ(Titles(told[1]), (std::vector<std::string>{"Ny\xe1r", "Blue Hours"})) << "MusicBrainz's first still";
    EXPECT_TRUE(told[1].Finished);
    EXPECT_EQ(Titles(result), Titles(told[1]));
}

TEST(NamesLookup, TheWholeLookupEndsByItsDeadlineWhateverTheServicesDo) {
    struct Case {
        const char* What;
        TReply MusicBrainz;
        TReply Cddb;
    } cases[] = {
        {"busy for an hour, CDDB slow", {503, "", {"Retry-After: 3600"}, {}}, {200, CddbQueryOne, {}, 30s}},
        {"busy past any number", {503, "", {"Retry-After: 9223372036854775807"}, {}}, {500, "", {}, {}}},
        {"both slow", {200, Releases({Release("Late", "Official")}), {}, 30s}, {200, CddbQueryOne, {}, 30s}},
    };
    for (const Case& c : cases) {
        TLoopbackServer musicBrainz(Routes({{"/", c.MusicBrainz}}));
        TLoopbackServer cddbServer(Routes({{"/", c.Cddb}}));
        names::TLookupSettings settings;
        settings.MusicBrainzUrl = musicBrainz.Url();
        settings.CddbUrl = cddbServer.Url() + "/~cddb/cddb.cgi";
        settings.CddbUser = "ana@example.org";
        settings.TimeLimit = 1s;
        names::TRequestPacer pacer;
        auto start = std::chrono::steady_clock::now();
        auto result = names::LookUpNames(settings, Toc, pacer);
        // The limit plus what a loaded machine may take to notice it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 6s) << c.What;
        EXPECT_TRUE(result.Candidates.empty()) << c.What;
        EXPECT_TRUE(result.Finished) << c.What;
    }
}

}  // namespace
