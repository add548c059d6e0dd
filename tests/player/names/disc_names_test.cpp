// The disc's names without a window: arrival and pop-up, each source of
// offered names, the one rule, typed names, a tray opened during a lookup,
// and the lookup's message. A names service on the loopback interface
// answers; only a hidden plain window stands in for the editor, to take the
// lookup's posted answers on the test's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "loopback_server.h"
#include "platform/harness.h"
#include "platform/mci.h"
#include "platform/window.h"
#include "player/names/disc_names.h"
#include "reply_gate.h"
#include "tests/common/program_fixture.h"
#include "titledb/title_database.h"

using namespace std::chrono_literals;
using testing_http::Routes;
using testing_http::TLoopbackServer;
using testing_http::TReply;
using testing_http::TReplyGate;
using TFrom = TDiscNames::TFrom;

namespace {

// Hands what is posted for the names back to them, as the editor does.
class TNamesWindow : public TWindow {
public:
    // Null until Names() sets it, so messages that arrive while the window is being created take
    // the default path.
    TDiscNames* Names = nullptr;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Both ends count, so the test relies on the numbers of the names' messages lying together
        // between these two.
        if (Names && message >= TDiscNames::WM_NAMESFOUND && message <= TDiscNames::WM_COVERFETCHED) {
            Names->Dispatch(message, wParam);
            return 0;
        }
        return TWindow::WndProc(message, wParam, lParam);
    }
};

// Three tracks: slots 0 (title), 1 to 3, 4 (artist).
const TDiscKey Key{MCI_MAKE_MSF(9, 40, 0), 3};
// At 75 frames a second, after the 150 frames before track 1, the tracks last 250, 180 and 150
// seconds. Track 2 starts at 150 + 18750 = 18900 and the lead-out is at 150 + 43500 = 43650. The
// 580 seconds in all are the 9:40 of Key, so the two describe one disc.
const cddb::TToc Toc{{150, 150 + 250 * 75, 150 + 430 * 75}, 150 + 580 * 75};
const TDiscKey OtherKey{MCI_MAKE_MSF(5, 0, 0), 2};

// Artist and title go into the JSON unescaped, so a quote or backslash in them would break the
// reply. The three tracks match the track count of Key.
std::string Release(const std::string& artist, const std::string& title) {
    return R"({"releases":[{"id":"0a1b2c3d-1111-2222-3333-444455556666","title":")" + title +
           R"(","status":"Official","date":"1999","country":"GB","artist-credit":[{"name":")" + artist +
           R"("}],"cover-art-archive":{"front":false},
           "media":[{"tracks":[{"title":"One"},{"title":"Two"},{"title":"Three"}]}]}]})";
}

class DiscNamesTest : public ::testing::Test {
protected:
    // The folders come first, because Settings() writes into them. The window must exist before
    // Names() hands out its handle.
    void SetUp() override {
        folders_.emplace("names");
        // Offline by default: a test that wants a lookup writes its own settings before its first
        // call of Names().
        Settings("Online=0\n");
        window_.CreateWindowed("names", 0, 0, 0, 10, 10);
    }
    // The names go first, while the folders and the members their callbacks write to still exist.
    // Left to the destructors, messages_ and changes_ would be gone before names_, as they are
    // declared after it.
    void TearDown() override {
        names_.reset();
        folders_.reset();
    }
    // Replaces the whole file, so settings of an earlier call do not linger. The CDDB folder is
    // written again for the same reason.
    void Settings(const std::string& names) {
        std::ofstream(folders_->Home() / "SORVAN.INI") << "[CDDB]\nFolder=" << Cddb().string() << "\n[Names]\n" << names;
    }
    void Online(const TLoopbackServer& server) { Settings("Online=1\nMusicBrainzUrl=" + server.Url() + "\n"); }
    std::filesystem::path Cddb() const { return folders_->Home() / "cddb"; }

    // Built at the first call, so that a test can first write settings or store records. After
    // names_.reset() the next call builds a new object, which has seen no disc yet and knows only
    // what the files hold.
    TDiscNames& Names() {
        if (names_) return *names_;
        // Needed at later builds too: a test may have removed the folder between two of them.
        std::filesystem::create_directories(Cddb());
        names_ = std::make_unique<TDiscNames>();
        // Reads local_ when asked, not now, so a test can set the offer up to the moment it loads
        // the disc.
        names_->OnLocalNames([this] { return local_; });
        // The answer is the same for whatever disc is loaded, so a lookup makes sense only with
        // Key.
        names_->OnDiscToc([] { return std::optional<cddb::TToc>(Toc); });
        names_->OnMessage([this](const char* text) { messages_.push_back(text); });
        names_->OnChange([this] { ++changes_; });
        names_->SetNotifyWindow(window_.Handle());
        // The two halves of the route back: the names post to this window's handle, and the window
        // dispatches to this object. A rebuilt object must be set here again, or the window would
        // still call the old one.
        window_.Names = names_.get();
        return *names_;
    }
    // Writes the record straight to the database in the current folder. Find comes before SetSlot
    // because it selects the record that the slots belong to.
    static void StoreSlots(TDiscKey key, const std::map<unsigned, std::string>& texts) {
        TTitleDatabase db;
        db.Init();
        db.Open("SORVAN.RCD");
        db.Find(key);
        for (const auto& [slot, text] : texts) db.SetSlot(slot, text.c_str());
        ASSERT_TRUE(db.Store());
    }
    // The texts of slots 0 to 4 as the rule gives them.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (unsigned slot = 0; slot <= 4; ++slot) texts.push_back(Names().Name(slot).Text);
        return texts;
    }
    // The lookup answers on its own threads; the test's thread takes what
    // they post, as the window's would.
    bool WaitFor(const std::function<bool()>& done) {
        // Pumps before it asks, since the answers take effect only when the posted messages are
        // dispatched. The 20 seconds are a limit for failure; a condition that holds ends the wait
        // at once.
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            h_.Pump();
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Declared first, so it is there before the window is made and outlasts it.
    platform::Harness h_;
    std::optional<PrivateFolders> folders_;
    TNamesWindow window_;
    std::unique_ptr<TDiscNames> names_;
    // Empty stands for a disc without local names.
    std::optional<TOfferedNames> local_;
    // The texts in the order they were announced; an empty one withdraws the message before it.
    std::vector<std::string> messages_;
    int changes_ = 0;
};

TEST_F(DiscNamesTest, AnUnknownDiscPopsUpOncePerArrivalAndAKnownOneNever) {
    // Stored before Names() is first called, so the record is in the file when the names start.
    StoreSlots(OtherKey, {{0, "Known"}});
    TDiscNames& names = Names();
    EXPECT_TRUE(names.LoadDisc(Key.DiscLength, Key.TrackCount)) << "arrives unknown";
    EXPECT_FALSE(names.LoadDisc(Key.DiscLength, Key.TrackCount)) << "the same disc refreshed";
    names.DiscGone();
    EXPECT_TRUE(names.LoadDisc(Key.DiscLength, Key.TrackCount)) << "taken out and put back";
    EXPECT_FALSE(names.LoadDisc(OtherKey.DiscLength, OtherKey.TrackCount)) << "a disc the database knows";
    EXPECT_EQ(names.Name(0).Text, "Known");
    EXPECT_TRUE(names.LoadDisc(Key.DiscLength, Key.TrackCount)) << "another disc in between is an arrival";
    EXPECT_GT(changes_, 0);
}

// The rule: the record's text, else the chosen offer's, else nothing; an
// offer for another disc names nothing.
TEST_F(DiscNamesTest, TheOneRuleTakesTheRecordThenTheOffer) {
    struct Case {
        const char* what;
        std::map<unsigned, std::string> stored;
        std::optional<TOfferedNames> offer;
        std::vector<std::string> texts;
        std::vector<TFrom> from;
    };
    // The order here is artist, title, tracks, while the slots run title, tracks, artist: "Offered
    // Title" is expected in slot 0 and "Offered Artist" in slot 4. The empty second name counts as
    // no offer, so slot 2 comes from nothing.
    const TOfferedNames offer{"Offered Artist", "Offered Title", {"o1", "", "o3"}};
    const std::vector<Case> cases = {
        {"nothing at all", {}, std::nullopt, {"", "", "", "", ""}, {TFrom::Nothing, TFrom::Nothing, TFrom::Nothing, TFrom::Nothing, TFrom::Nothing}},
        {"an offer alone", {}, offer, {"Offered Title", "o1", "", "o3", "Offered Artist"},
         {TFrom::Offer, TFrom::Offer, TFrom::Nothing, TFrom::Offer, TFrom::Offer}},
        {"stored slots win", {{0, "Mine"}, {2, "Typed"}}, offer, {"Mine", "o1", "Typed", "o3", "Offered Artist"},
         {TFrom::Record, TFrom::Offer, TFrom::Record, TFrom::Offer, TFrom::Offer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old object goes before its database file is removed, so each case starts with an
        // unknown disc and no record. In the first case there is no file, which remove accepts.
        names_.reset();
        std::filesystem::remove("SORVAN.RCD");
        local_ = c.offer;
        TDiscNames& names = Names();
        names.LoadDisc(Key.DiscLength, Key.TrackCount);
        // Stored after the disc is loaded, because Store names only a slot and applies to the
        // current disc. In the last case "Typed" fills the gap the offer leaves in slot 2, and
        // "Mine" hides the offered title.
        for (const auto& [slot, text] : c.stored) names.Store(slot, text);
        EXPECT_EQ(Texts(), c.texts);
        for (unsigned slot = 0; slot <= 4; ++slot) EXPECT_EQ(names.Name(slot).From, c.from[slot]) << slot;
    }
}

TEST_F(DiscNamesTest, TakingTheOfferStoresWhatTheRuleGivesInOneStore) {
    local_ = TOfferedNames{"Artist", "Title", {"t1", "t2", "t3"}};
    TDiscNames& names = Names();
    names.LoadDisc(Key.DiscLength, Key.TrackCount);
    // Typed before the offer is taken, to show that taking it fills only the other slots: "t2" is
    // never stored.
    names.Store(2, "Typed");
    names.TakeOffered();
    EXPECT_FALSE(names.HasOffer());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Title", "t1", "Typed", "t3", "Artist"}));
    for (unsigned slot = 0; slot <= 4; ++slot) EXPECT_EQ(names.Name(slot).From, TFrom::Record) << slot;
    // A new object has to read the names from the file, so this shows that they were stored and
    // not just held in memory.
    names_.reset();
    EXPECT_FALSE(Names().LoadDisc(Key.DiscLength, Key.TrackCount)) << "known now";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Title", "t1", "Typed", "t3", "Artist"}));
}

// Each source of offered names: what the disc carries or the CDDB folder
// holds (the player's local names), MusicBrainz, a CDDB server.
TEST_F(DiscNamesTest, EachSourceOffersItsNames) {
    struct Case {
        const char* what;
        std::optional<TOfferedNames> local;
        std::string musicBrainz;  // reply body; empty: 404
        std::string cddbQuery, cddbRead;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"local names", TOfferedNames{"Band", "Local", {"a", "b", "c"}}, "", "", "", {"Local", "a", "b", "c", "Band"}},
        {"MusicBrainz", std::nullopt, Release("Kapela", "Wiosna"), "", "", {"Wiosna", "One", "Two", "Three", "Kapela"}},
        {"a CDDB server", std::nullopt, "", "200 rock 1b02b403 Ana / Blue Hours\r\n",
         "210 rock 1b02b403 entry\r\nDTITLE=Ana / Blue Hours\r\nTTITLE0=x\r\nTTITLE1=y\r\nTTITLE2=z\r\n.\r\n",
         {"Blue Hours", "x", "y", "z", "Ana"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        names_.reset();
        TLoopbackServer server(Routes({{"/ws/2/discid/", c.musicBrainz.empty() ? TReply(404, "{}") : TReply(200, c.musicBrainz)},
                                       {"/cddb?cmd=cddb+query+", TReply(c.cddbQuery.empty() ? 404 : 200, c.cddbQuery)},
                                       {"/cddb?cmd=cddb+read+", TReply(200, c.cddbRead)}}));
        // Written once the server runs, since its address is part of the settings. Both services
        // are the one server, told apart by their paths.
        Settings("Online=1\nMusicBrainzUrl=" + server.Url() + "\nCddbUrl=" + server.Url() +
                 "/cddb\nCddbUser=ana@example.org\n");
        local_ = c.local;
        TDiscNames& names = Names();
        // No case stores a name in the database, so the same key arrives unknown in each round.
        ASSERT_TRUE(names.LoadDisc(Key.DiscLength, Key.TrackCount));
        if (c.local) {
            EXPECT_EQ(Texts(), c.texts);
            h_.Pump();
            EXPECT_TRUE(server.Requests().empty()) << "named by the disc: no lookup";
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !names.Answers().empty(); }));
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(names.Name(0).From, TFrom::Offer);
        EXPECT_EQ(names.ChosenAnswer(), std::optional<std::size_t>(0));
        // A found answer is kept as a file in this folder. Removing it keeps one case's names out
        // of the next; Names() makes the folder again.
        std::filesystem::remove_all(Cddb());
    }
}

// A field typed and stored before the answer comes: the answer fills every
// other slot, and the typed one stays.
TEST_F(DiscNamesTest, AnAnswerFillsEverySlotTheUserDidNotName) {
    // Holds the reply back until Open(), so the test decides what happens during the lookup.
    // Declared before the server, it outlives the handler that waits on it.
    TReplyGate answer;
    TLoopbackServer server([&](const std::string&) {
        answer.Wait();
        return TReply(200, Release("Kapela", "Wiosna"));
    });
    Online(server);
    TDiscNames& names = Names();
    names.LoadDisc(Key.DiscLength, Key.TrackCount);
    ASSERT_TRUE(WaitFor([&] { return names.Message() == "Looking up names ..."; }));
    names.Store(4, "Mine");
    answer.Open();
    ASSERT_TRUE(WaitFor([&] { return !names.Answers().empty(); }));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Wiosna", "One", "Two", "Three", "Mine"}));
    EXPECT_EQ(names.Name(4).From, TFrom::Record);

    names.Choose(0);  // the user picks it: every name is the answer's now, and stored
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Wiosna", "One", "Two", "Three", "Kapela"}));
    EXPECT_EQ(names.Name(0).From, TFrom::Record);
}

TEST_F(DiscNamesTest, TheTrayOpenedDuringALookupEndsItAndItsMessageAtOnce) {
    TReplyGate answer;
    // Atomic because the handler sets it on a server thread while the test's thread reads it.
    std::atomic<bool> answered{false};
    TLoopbackServer server([&](const std::string&) {
        answer.Wait();
        answered = true;
        return TReply(200, Release("Kapela", "Wiosna"));
    });
    Online(server);
    TDiscNames& names = Names();
    names.LoadDisc(Key.DiscLength, Key.TrackCount);
    ASSERT_TRUE(WaitFor([&] { return names.Message() == "Looking up names ..."; }));
    ASSERT_EQ(messages_.back(), "Looking up names ...");
    // Without this wait the tray could open before the question is sent, and no late answer would
    // be tested.
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; })) << "the question is with the service";
    names.DiscGone();
    EXPECT_EQ(names.Message(), "");
    EXPECT_EQ(messages_.back(), "") << "withdrawn before anything answers";
    answer.Open();
    ASSERT_TRUE(WaitFor([&] { return answered.load(); }));
    h_.Pump();
    EXPECT_TRUE(names.Answers().empty()) << "the answer came for a disc that is gone";
    EXPECT_EQ(messages_.back(), "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", "", "", ""}));
}

// "No names found" and MusicBrainz's page stay only while the disc is unnamed.
TEST_F(DiscNamesTest, NoNamesFoundGoesOnceTheUserNamesTheDisc) {
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(404, "{}")}}));
    Online(server);
    TDiscNames& names = Names();
    names.LoadDisc(Key.DiscLength, Key.TrackCount);
    ASSERT_TRUE(WaitFor([&] { return names.Message() == "No names found"; }));
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(names.AddToMusicBrainzPage());
    EXPECT_TRUE(names.AddToMusicBrainzPage()->starts_with(server.Url() + "/cdtoc/attach?id="));
    names.Store(0, "Named by hand");
    EXPECT_EQ(names.Message(), "");
    EXPECT_EQ(messages_.back(), "");
    EXPECT_FALSE(names.AddToMusicBrainzPage());
}

// The kept file holds what the service said, in UTF-8 with its year; the
// offered names are the closest the code page has.
TEST_F(DiscNamesTest, TheKeptFileHasTheServicesSpellingAndYear) {
    // The literals are split before "c" and "d" because these are hex digits, which the escape in
    // front would otherwise swallow.
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(200, Release("\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xC5\x91", "Title"))}}));
    Online(server);
    TDiscNames& names = Names();
    names.LoadDisc(Key.DiscLength, Key.TrackCount);
    ASSERT_TRUE(WaitFor([&] { return !names.Answers().empty(); }));
    // Four of the accented letters have a single byte in the code page. The last, U+0151, has none
    // and becomes a plain "o".
    EXPECT_EQ(names.Name(4).Text, "\xDCn\xEF" "c\xF6" "d\xE9 o");
    std::ifstream in(Cddb() / cddb::DiscIdText(cddb::DiscId(Toc)), std::ios::binary);
    std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Here the last letter is still the two bytes C5 91, so the file was written from the
    // service's text and not from the offered names.
    EXPECT_NE(file.find("DTITLE=\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xC5\x91 / Title\n"), std::string::npos) << file;
    EXPECT_NE(file.find("DYEAR=1999\n"), std::string::npos) << file;
}

}  // namespace
