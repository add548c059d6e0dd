// Names from the internet for a disc nobody named: asked for once, looked up
// off the window's thread at a server on the loopback interface, offered in
// the editor and kept in the local CDDB folder; SORVAN.RCD only changes when
// the user takes them.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "loopback_server.h"
#include "reply_gate.h"
#include "platform/combo_box.h"
#include "platform/harness_input.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;
using namespace std::chrono_literals;
using testing_http::Routes;
using testing_http::TLoopbackServer;
using testing_http::TReply;
using testing_http::TReplyGate;

namespace {

// Runs the player against loopback servers that play MusicBrainz, a CDDB server and the cover
// archive, and follows an answer from the request to the editor, the CDDB folder, the media
// controls and, once taken, the database. A test writes the settings and inserts a disc before
// Start(), because the lookup begins with the player. Two clocks are at work: Wait() advances the
// player's manual clock, while WaitFor() pumps messages in real time until the server's reply has
// come through. Where the order of events matters, a gate holds the reply back until the test
// opens it.
constexpr int IdTrackName = 102, IdNext = 119, IdArtist = 300, IdTitle = 400;
constexpr int IdNamesStatus = 105, IdAnswers = 106, IdAddToMusicBrainz = 107, IdLookOnline = 108;

// The arguments go into the JSON unescaped, so they must contain no quote or backslash. The three
// tracks match the three-track discs used below.
std::string Release(const std::string& artist, const std::string& title, const std::string& status) {
    return R"({"title":")" + title + R"(","status":")" + status + R"(","date":"1998","country":"PL",
      "artist-credit":[{"name":")" + artist + R"(","joinphrase":""}],
      "media":[{"tracks":[{"title":"Jeden"},{"title":"Dwa"},{"title":"Trzy"}]}]})";
}

// Code 200 reports one exact match, as category, disc id and "artist / title"; the player then
// reads the entry by that category and id.
const std::string CddbQuery = "200 rock 1b02b403 Ana / Blue Hours\r\n";
// Code 210 announces a multi-line entry, and the line with a single dot ends it. TTITLE counts
// from 0, so "x" is track 1.
const std::string CddbRead =
    "210 rock 1b02b403 CD database entry follows\r\nDTITLE=Ana / Blue Hours\r\nTTITLE0=x\r\nTTITLE1=y\r\n"
    "TTITLE2=z\r\n.\r\n";

class OnlineNamesTest : public PlayerTest {
protected:
    // Replaces the SORVAN.INI that SetUp() wrote, and with it the Online=0 answer. The first
    // argument is a run of complete lines, each ending in a newline, because MusicBrainzUrl is
    // written straight after it; an empty one leaves the Online key out, and the player then asks
    // the user.
    void Settings(const std::string& online, const std::string& musicBrainz) {
        std::ofstream(Home() / "SORVAN.INI") << "[CDDB]\nFolder=" << Cddb().string() << "\n[Names]\n" << online
                                            << "MusicBrainzUrl=" << musicBrainz << "\n";
    }
    void BothServices(const TLoopbackServer& musicBrainz, const TLoopbackServer& cddbServer) {
        Settings("Online=1\nCddbUrl=" + cddbServer.Url() + "/~cddb/cddb.cgi\nCddbUser=ana@example.org\n",
                 musicBrainz.Url());
    }
    std::filesystem::path Cddb() const { return Home() / "cddb"; }
    // The window's thread keeps dispatching while the lookup runs elsewhere.
    bool WaitFor(const std::function<bool()>& done) {
        // The limit is counted in real time because the replies come over real sockets, which the
        // manual clock does not drive. Twenty seconds is the ceiling for a failing run; a passing
        // one returns at the first pump that makes the condition true.
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            h_.Pump();
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Reads the lines as the list shows them, top first. An empty result means that no answer has
    // reached the editor yet, which is what many tests wait on.
    std::vector<std::string> Answers() const {
        std::vector<std::string> lines;
        HWND list = GetDlgItem(Editor(), IdAnswers);
        LRESULT count = SendMessage(list, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char line[256] = "";
            SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            lines.emplace_back(line);
        }
        return lines;
    }
    // As the user does: the list dropped and the answer clicked.
    void Choose(int index) { platform::ClickLine(h_, GetDlgItem(Editor(), IdAnswers), index); }
    std::vector<std::string> Fields() const {
        return {Text(Editor(), IdArtist), Text(Editor(), IdTitle), Text(Editor(), IdTrackName)};
    }
    // A MusicBrainz that answers once the test lets it.
    std::function<TReply(const std::string&)> HeldMusicBrainz(TReplyGate& gate) {
        // The gate is captured by reference, so it must outlive the server. The tests declare the
        // gate first, and locals are destroyed in reverse order.
        return [&gate, this](const std::string&) {
            gate.Wait();
            // Counted after the gate but before the reply is sent: a count of 1 says the handler
            // got past the gate, not that the player has the answer.
            ++heldAnswered_;
            return TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Official") + "]}");
        };
    }
    // Atomic because the handler raises it while the test's thread reads it between pumps.
    std::atomic<int> heldAnswered_{0};
    void ClickElsewhere() {
        SendMessage(Editor(), WM_ACTIVATE, WA_INACTIVE, 0);
        h_.Pump();
    }
    // Focus goes to the field first, as it would for a user, so that leaving the editor or
    // pressing Next afterwards finds a field that was really edited.
    void TypeInto(int id, const std::string& text) {
        HWND edit = GetDlgItem(Editor(), id);
        SetFocus(edit);
        h_.Type(edit, text);
    }
    // Returns the first file found, so it suits tests that keep a single disc's file there. The
    // folder must exist, since directory_iterator throws otherwise; an empty folder gives an empty
    // string. Binary mode keeps the bytes exact for the UTF-8 comparisons.
    std::string CachedFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(Cddb())) {
            std::ifstream in(entry.path(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        return {};
    }
};

TEST_F(OnlineNamesTest, AnswersFillTheEditorBestFirstAndAreKeptOnlyWhenTaken) {
    std::filesystem::create_directories(Cddb());
    // The bootleg is sent first on purpose: the editor must put the official release on top, so
    // the order seen is the player's ranking and not the server's. The 300 ms delay leaves time to
    // see the editor before an answer.
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Bootleg") + "," +
                                                                    Release("Zespó\u0142 Ł", "Lato", "Official") + "]}",
                                                                {}, 300ms)}}));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "Looking up names ...");
    EXPECT_EQ(Text(IdStatusLine1), "Looking up names ...");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "", ""})) << "the editor is up before any answer";

    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    // The window shows ANSI text: the o with an accent has a code there (F3), while both forms of
    // the barred l fall back to plain l and L.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Zesp\xF3l L / Lato (1998, PL)", "Kapela / Wiosna (1998, PL)"}));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Zesp\xF3l L", "Lato", "Jeden"}));
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "");
    EXPECT_EQ(Rcd(), "") << "an answer is offered, not stored";
    // The file keeps the UTF-8 spelling, C5 82 and C5 81 for the two barred letters, so nothing is
    // lost to the conversion made for the window.
    EXPECT_NE(CachedFile().find("DTITLE=Zesp\xC3\xB3\xC5\x82 \xC5\x81 / Lato\n"), std::string::npos)
        << "kept as the service spelled it";
    EXPECT_NE(CachedFile().find("DYEAR=1998\n"), std::string::npos);
    EXPECT_NE(CachedFile().find("# Names from: MusicBrainz"), std::string::npos);

    Choose(1);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Kapela", "Wiosna", "Jeden"}));
    EXPECT_NE(CachedFile().find("DTITLE=Kapela / Wiosna"), std::string::npos) << "the chosen answer replaces ours";
    SendMessage(Editor(), WM_COMMAND, IdNext, 0);
    h_.Pump();
    // Slot order is title, tracks, artist. Next stores the tracks the editor was not showing as
    // well.
    EXPECT_EQ(StoredSlots(), (std::vector<std::string>{"Wiosna", "Jeden", "Dwa", "Trzy", "Kapela"}));
}

TEST_F(OnlineNamesTest, ASecondStartNamesTheDiscFromTheKeptAnswerWithoutTheServer) {
    std::filesystem::create_directories(Cddb());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    {
        TLoopbackServer server(
            Routes({{"/ws/2/discid/", TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Official") + "]}")}}));
        // These settings stay in force for the second start, with Online=1 and the address of a
        // server that is gone by then. A lookup there would leave its message in the status field,
        // which is why an empty status counts as proof.
        Settings("Online=1\n", server.Url());
        Start();
        Wait(400);
        ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
        // The player goes before its server does, and closing it must not store the names; the
        // check of the database at the end covers this.
        player_.reset();  // closed without taking the names
    }
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Kapela", "Wiosna", "Jeden"}));
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "") << "named from the CDDB folder: no lookup";
    EXPECT_EQ(Rcd(), "");
}

TEST_F(OnlineNamesTest, TypedTextWinsOverAnAnswerThatArrivesLater) {
    // Half a second of delay leaves room to type the artist before the reply is sent.
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Official") + "]}",
                                                                {}, 500ms)}}));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    HWND artist = GetDlgItem(Editor(), IdArtist);
    SetFocus(artist);
    h_.Type(artist, "Mine");
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    // The typed artist stays while title and track come from the answer: the choice is made field
    // by field.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Mine", "Wiosna", "Jeden"}));
}

TEST_F(OnlineNamesTest, NoAnswerSaysSoAndOffersTheMusicBrainzPage) {
    Settings("Online=1\n", "http://127.0.0.1:9");  // nothing listens there
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    std::vector<std::string> opened;
    // Catches the address instead of opening a browser. It is set right after Start(), before the
    // clock moves and the lookup can fail.
    player_->InfoEditor()->OnOpenPage([&](const std::string& url) { opened.push_back(url); });
    Wait(400);
    ASSERT_TRUE(WaitFor([&] { return Text(Editor(), IdNamesStatus) == "No names found"; }));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Editor(), IdAddToMusicBrainz)));
    SendMessage(Editor(), WM_COMMAND, IdAddToMusicBrainz, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:9/cdtoc/attach?id=")) << opened[0];
    // The toc value begins with the first and last track numbers, 1 and 3 for this disc.
    EXPECT_NE(opened[0].find("&tracks=3&toc=1+3+"), std::string::npos) << opened[0];
    EXPECT_EQ(Rcd(), "");
}

TEST_F(OnlineNamesTest, AskedOnceAndNothingSentBeforeAYes) {
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(404, "{}")}}));
    // With no Online line the player has no answer on record and has to ask. The reply to the
    // message box must be set before Start(), as the question comes up during the first wait.
    Settings("", server.Url());
    h_.SetMessageBoxAnswer(IDNO);
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    EXPECT_NE(h_.MessageBoxes()[0].text.find("MusicBrainz"), std::string::npos);
    EXPECT_EQ(IsDlgButtonChecked(Editor(), IdLookOnline), BST_UNCHECKED);
    Wait(1000);
    EXPECT_TRUE(server.Requests().empty());
    // The default of -1 tells a missing key from a stored no, so 0 proves that the refusal was
    // written down.
    EXPECT_EQ(GetPrivateProfileInt("Names", "Online", -1, SettingsFile), 0);

    // Ticked in the editor later: the disc in the drive is looked up then.
    HWND box = GetDlgItem(Editor(), IdLookOnline);
    // The tick is saved and starts a lookup for the disc already in the drive. The server answers
    // 404, which ends in "No names found" after exactly one request.
    h_.Click(box);
    EXPECT_EQ(GetPrivateProfileInt("Names", "Online", -1, SettingsFile), 1);
    ASSERT_TRUE(WaitFor([&] { return Text(Editor(), IdNamesStatus) == "No names found"; }));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(h_.MessageBoxes().size(), 1u) << "asked once only";
}

// A slow MusicBrainz holds back nothing the CDDB server has answered; its
// answers, when they come, go ahead of the CDDB server's, and the best of
// them all fills the fields.
TEST_F(OnlineNamesTest, EachServicesAnswersShowAsSoonAsTheyArrive) {
    TReplyGate musicBrainzAnswers;
    TLoopbackServer musicBrainz([&](const std::string&) {
        musicBrainzAnswers.Wait();
        return TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Official") + "]}");
    });
    // The CDDB server takes two requests, a query and then a read. The routes name just the
    // beginning of each address, as the rest depends on the disc.
    TLoopbackServer cddbServer(Routes({{"/~cddb/cddb.cgi?cmd=cddb+query+", TReply(200, CddbQuery)},
                                       {"/~cddb/cddb.cgi?cmd=cddb+read+", TReply(200, CddbRead)}}));
    BothServices(musicBrainz, cddbServer);
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Ana / Blue Hours (rock)"}));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Ana", "Blue Hours", "x"}));
    // The status text stays until the last service has answered, even though names are already on
    // show.
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "Looking up names ...") << "MusicBrainz is still being asked";

    musicBrainzAnswers.Open();
    // One line is already listed, so waiting for a list that is not empty would succeed at once;
    // the count of 2 waits for the second service.
    ASSERT_TRUE(WaitFor([&] { return Answers().size() == 2; }));
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Kapela / Wiosna (1998, PL)", "Ana / Blue Hours (rock)"}));
    // The user had picked nothing, so the better answer may replace all three fields.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Kapela", "Wiosna", "Jeden"}));
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "");
    EXPECT_EQ(Rcd(), "");
}

TEST_F(OnlineNamesTest, AnAnswerThePlayerPickedStaysPickedWhenMoreArrive) {
    std::filesystem::create_directories(Cddb());
    TReplyGate musicBrainzAnswers;
    TLoopbackServer musicBrainz([&](const std::string&) {
        musicBrainzAnswers.Wait();
        return TReply(200, R"({"releases":[)" + Release("Kapela", "Wiosna", "Official") + "]}");
    });
    TLoopbackServer cddbServer(Routes({{"/~cddb/cddb.cgi?cmd=cddb+query+", TReply(200, CddbQuery)},
                                       {"/~cddb/cddb.cgi?cmd=cddb+read+", TReply(200, CddbRead)}}));
    BothServices(musicBrainz, cddbServer);
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    Choose(0);
    musicBrainzAnswers.Open();
    ASSERT_TRUE(WaitFor([&] { return Answers().size() == 2; }));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Ana", "Blue Hours", "x"}));
    EXPECT_EQ(SendDlgItemMessage(Editor(), IdAnswers, CB_GETCURSEL, 0, 0), 1) << "the picked line, moved down";
    EXPECT_NE(CachedFile().find("# Names from: CDDB server"), std::string::npos);
}

// The tray opened while the services are asked: the lookup ends with its
// disc, and its message goes at once, from status line 1 and the editor.
TEST_F(OnlineNamesTest, TheTrayOpenedDuringALookupTakesItsMessageAway) {
    TReplyGate musicBrainzAnswers;
    TLoopbackServer server(HeldMusicBrainz(musicBrainzAnswers));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_EQ(Text(IdStatusLine1), "Looking up names ...");
    // The tray must not open before the request has reached the server; otherwise no reply would
    // be under way to arrive too late.
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    drive_->OpenTray();
    Wait(400);
    EXPECT_EQ(Text(IdStatusLine1), "");
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "");
    // Now the late reply is let go. The wait after the count gives the player a chance to handle
    // it, so the checks that follow show it was dropped rather than not yet delivered.
    musicBrainzAnswers.Open();
    ASSERT_TRUE(WaitFor([&] { return heldAnswered_ == 1; }));
    Wait(400);
    EXPECT_EQ(Text(IdStatusLine1), "");
    EXPECT_TRUE(Answers().empty()) << "answers for a disc that is gone";
}

// Status line 1 is the queue's or the point-to-point repeat's while they
// hold it: the lookup's message neither covers nor wipes them.
TEST_F(OnlineNamesTest, ALookupLeavesTheQueueTextAndThePointToPointMessageAlone) {
    struct Case {
        const char* what;
        std::vector<int> commands;
        std::string line1;
    };
    const std::vector<Case> cases = {
        {"the queue", {IdQueueMode, IdMarkTrack}, " 01: number 1 in queue"},
        {"point-to-point", {IdPlay, IdPpRepeat}, "p-p repeat: got start position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player_.reset();
        // The first round leaves its answer in the CDDB folder. Without this the second round
        // would name the disc from there and show no lookup message.
        std::filesystem::remove_all(Cddb());
        TReplyGate musicBrainzAnswers;
        TLoopbackServer server(HeldMusicBrainz(musicBrainzAnswers));
        Settings("Online=1\n", server.Url());
        InsertDisc(Disc({"04:10", "03:00", "02:30"}));
        Start();
        Wait(400);
        ASSERT_EQ(Text(IdStatusLine1), "Looking up names ...");
        for (int id : c.commands) {
            Press(id);
            Wait(400);
        }
        ASSERT_EQ(Text(IdStatusLine1), c.line1);
        musicBrainzAnswers.Open();
        ASSERT_TRUE(WaitFor([&] { return !Answers().empty() && Text(Editor(), IdNamesStatus).empty(); }));
        EXPECT_EQ(Text(IdStatusLine1), c.line1);
    }
}

// A field typed and kept (the editor lost activation) before the answer
// came: the answer fills every other field.
TEST_F(OnlineNamesTest, TheBestAnswerFillsEveryFieldTheUserDidNotTypeInto) {
    TReplyGate musicBrainzAnswers;
    TLoopbackServer server(HeldMusicBrainz(musicBrainzAnswers));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    TypeInto(IdArtist, "Mine");
    ClickElsewhere();
    // Losing activation has stored the artist, so the database already knows this disc when the
    // answer comes. The lookup must still fill the other fields.
    ASSERT_EQ(StoredSlots().back(), "Mine");
    musicBrainzAnswers.Open();
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Mine", "Wiosna", "Jeden"}));
    EXPECT_EQ(SendDlgItemMessage(Editor(), IdAnswers, CB_GETCURSEL, 0, 0), 0);
    SendMessage(Editor(), WM_COMMAND, IdNext, 0);
    h_.Pump();
    // Next joins the two sources in one record: title and tracks from the answer, the artist from
    // the user.
    EXPECT_EQ(StoredSlots(), (std::vector<std::string>{"Wiosna", "Jeden", "Dwa", "Trzy", "Mine"}));
}

TEST_F(OnlineNamesTest, NamingTheDiscPutsNoNamesFoundAway) {
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(404, "{}")}}));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_TRUE(WaitFor([&] { return Text(Editor(), IdNamesStatus) == "No names found"; }));
    ASSERT_EQ(Text(IdStatusLine1), "No names found");
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(Editor(), IdAddToMusicBrainz)));
    // One typed field is enough to count as naming the disc. The message then leaves both places,
    // and the button for the MusicBrainz page goes with it.
    TypeInto(IdTitle, "Named by hand");
    SendMessage(Editor(), WM_COMMAND, IdNext, 0);
    h_.Pump();
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "");
    EXPECT_EQ(Text(IdStatusLine1), "");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Editor(), IdAddToMusicBrainz)));
}

// The desktop's media controls ask the names as they are now: an answer
// that comes after the disc reaches them too.
TEST_F(OnlineNamesTest, ALaterAnswerReachesTheMediaControls) {
    TReplyGate musicBrainzAnswers;
    TLoopbackServer server(HeldMusicBrainz(musicBrainzAnswers));
    Settings("Online=1\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    // Without names the title falls back to the track number and the album is empty. Checking this
    // while the reply is held shows that the later values come from the answer.
    EXPECT_EQ(player_->Media().State().title, "Track 01");
    EXPECT_EQ(player_->Media().State().album, "");
    musicBrainzAnswers.Open();
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }));
    EXPECT_EQ(player_->Media().State().title, "Jeden");
    EXPECT_EQ(player_->Media().State().album, "Wiosna");
    EXPECT_EQ(player_->Media().State().artist, "Kapela");
}

// The front cover of the release the names came from: fetched from the
// Cover Art Archive, kept beside the disc's xmcd file and given to the
// desktop as a file:// URL, also in a later run without the network. A
// picture of the user's own beside the disc image wins.
TEST_F(OnlineNamesTest, TheReleasesCoverIsKeptAndGivenToTheDesktop) {
    const std::string id = "0a1b2c3d-1111-2222-3333-444455556666";
    // The first four bytes are how a JPEG file begins. The literal is split because the hex escape
    // E0 would otherwise take in the f of "front" as one more digit.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "front";
    std::string release = R"({"releases":[{"id":")" + id + R"(","title":"Wiosna","status":"Official",
      "artist-credit":[{"name":"Kapela"}],"cover-art-archive":{"front":true},
      "media":[{"tracks":[{"title":"Jeden"},{"title":"Dwa"},{"title":"Trzy"}]}]}]})";
    std::filesystem::create_directories(Cddb());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    std::string kept;
    {
        // One server plays both services. The cover request is redirected with a 307 to a second
        // path, so the picture arrives only if the player follows it.
        TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(200, release)},
                                       {"/release/" + id + "/front-250", TReply(307, "", {"Location: /img/1.jpg"})},
                                       {"/img/1.jpg", TReply(200, jpeg)}}));
        Settings("Online=1\nCoverArtUrl=" + server.Url() + "\n", server.Url());
        Start();
        Wait(400);
        ASSERT_TRUE(WaitFor([&] { return !player_->Media().State().artUrl.empty(); }));
        std::filesystem::path file;
        for (const auto& entry : std::filesystem::directory_iterator(Cddb()))
            if (entry.path().extension() == ".jpg") file = entry.path();
        ASSERT_FALSE(file.empty()) << "kept beside the xmcd file";
        // stem() removes ".jpg", so this checks that the cover has the xmcd file's full name with
        // ".jpg" added. That is how the two are matched up again in a later run.
        EXPECT_TRUE(std::filesystem::exists(file.parent_path() / file.stem())) << "the disc's xmcd file";
        kept = "file://" + file.string();
        EXPECT_EQ(player_->Media().State().artUrl, kept);
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), jpeg);
        player_.reset();
    }
    Start();  // the server is gone: named and covered from what was kept
    Wait(400);
    EXPECT_EQ(Text(Editor(), IdNamesStatus), "");
    EXPECT_EQ(player_->Media().State().artUrl, kept);
    player_.reset();

    std::filesystem::create_directories(Home() / "disc");
    // The image path supplies the folder to search; disc.cue itself is not written here. The cover
    // kept earlier is still in the CDDB folder, so the result shows which of the two pictures
    // wins.
    std::ofstream(Home() / "platform.ini") << "[CD]\nDriver=image\nImage=" << (Home() / "disc" / "disc.cue").string() << "\n";
    std::ofstream(Home() / "disc" / "folder.jpg") << jpeg;
    Start();
    Wait(400);
    EXPECT_EQ(player_->Media().State().artUrl, "file://" + (Home() / "disc" / "folder.jpg").string());
}

// Names from a CDDB server, or from a release the archive has no front
// for, ask it for nothing.
TEST_F(OnlineNamesTest, NoCoverIsAskedForWithoutAFrontInTheArchive) {
    // The release has an id, so a cover address could be built; the front flag set to false is
    // what must stop the request.
    std::string release = R"({"releases":[{"id":"0a1b2c3d-1111-2222-3333-444455556666","title":"Wiosna",
      "artist-credit":[{"name":"Kapela"}],"cover-art-archive":{"front":false},
      "media":[{"tracks":[{"title":"Jeden"},{"title":"Dwa"},{"title":"Trzy"}]}]}]})";
    TLoopbackServer server(Routes({{"/ws/2/discid/", TReply(200, release)}}));
    Settings("Online=1\nCoverArtUrl=" + server.Url() + "\n", server.Url());
    InsertDisc(Disc({"04:10", "03:00", "02:30"}));
    Start();
    Wait(400);
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty() && Text(Editor(), IdNamesStatus).empty(); }));
    // Further time after the names have arrived, in which a cover request would show up in the
    // count below.
    Wait(400);
    EXPECT_EQ(server.Requests().size(), 1u) << "the names only";
    EXPECT_EQ(player_->Media().State().artUrl, "");
}

}  // namespace
