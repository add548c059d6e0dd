// "Find Track" and "Delete".
#include "tests/manager/manager_fixture.h"
#include "tests/titledb/file_size_limit.h"

#include <set>

using namespace manager;

namespace {

using FindDiscs = ManagerTest;
using DeleteDisc = ManagerTest;

std::vector<Record> Shelf() {
    return {Disc(1, "Network", {"Signal"}, "Relay"), Disc(2, "Numbers", {"One", "Two"}, "Counter"),
            Disc(3, "Quiet", {"Hush"}, "Mute"), Disc(4, "Empty", {}, "Nobody")};
}

// Every text counts (title, tracks, artist), ASCII case ignored, in file
// order of discovery; the list box sorts the titles.
TEST_F(FindDiscs, FindsAPieceOfAnyText) {
    struct Case {
        std::string text;
        Texts titles;
        std::vector<std::int32_t> numbers;
    } cases[] = {
        {"TWO", {"Network", "Numbers"}, {1, 2}},
        {"o", {"Empty", "Network", "Numbers"}, {1, 2, 4}},
        {"mute", {"Quiet"}, {3}},
        {"zz", {}, {}},
        {"", {}, {}},
    };
    Write(Shelf());
    Start();
    for (const Case& c : cases) {
        Find(c.text);
        EXPECT_EQ(searchBoxCaption_, "Catalorn");
        EXPECT_EQ(Lines(IdTitles), c.titles) << c.text;
        std::vector<std::int32_t> numbers;
        for (const auto& entry : manager_->TitleEntries()) numbers.push_back(entry.RecordNumber);
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    EXPECT_EQ(Lines(IdArtists), (Texts{"Counter", "Mute", "Nobody", "Relay"}));
}

// The box hands back 39 characters: a 40th that would spoil the match is
// not searched for.
TEST_F(FindDiscs, SearchesForTheFirst39Characters) {
    std::string title(39, 'a');
    Write({Disc(1, title + "b", {}, "X"), Disc(2, "other", {}, "Y")});
    Start();
    Find(title + "c");
    EXPECT_EQ(Lines(IdTitles), Texts{title + "b"});
}

TEST_F(FindDiscs, CancelKeepsTheTitles) {
    Write(Shelf());
    Start();
    DoubleClick(IdArtists, "Counter");
    DoubleClick(IdTitles, "Numbers");
    Find("Quiet", IDCANCEL);
    EXPECT_EQ(Lines(IdTitles), Texts{"Numbers"});
    EXPECT_EQ(Lines(IdTracks), (Texts{"One", "Two"}));
    DoubleClick(IdTitles, "Numbers");  // the entries still stand for the list
    EXPECT_EQ(Lines(IdTracks), (Texts{"One", "Two"}));
}

TEST_F(DeleteDisc, WithNoTitleSelectedAsksNothing) {
    Write(Shelf());
    Start();
    DoubleClick(IdArtists, "Counter");
    SendDlgItemMessage(Window(), IdTitles, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Press(IdDelete);
    EXPECT_TRUE(h_.MessageBoxes().empty());
    EXPECT_EQ(Contents(), reference::Bytes(Shelf()));
}

TEST_F(DeleteDisc, NoChangesNothing) {
    Write(Shelf());
    Start();
    DoubleClick(IdArtists, "Counter");
    DoubleClick(IdTitles, "Numbers");
    h_.SetMessageBoxAnswer(IDNO);
    Press(IdDelete);
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    const auto& question = h_.MessageBoxes()[0];
    EXPECT_EQ(question.text, "Delete CD titled:\n'Numbers'\n\nAre you sure?");
    EXPECT_EQ(question.caption, "Catalorn");
    EXPECT_EQ(question.type, MB_YESNO);
    EXPECT_EQ(question.owner, Window());
    EXPECT_EQ(Contents(), reference::Bytes(Shelf()));
    EXPECT_EQ(Lines(IdTitles), Texts{"Numbers"});
    EXPECT_EQ(Lines(IdTracks), (Texts{"One", "Two"}));
    EXPECT_EQ(Lines(IdArtists).size(), 4u);
}

// Yes compacts the file and starts the lists again from it: titles and
// tracks empty, an artist whose last disc went gone.
TEST_F(DeleteDisc, YesRemovesTheDiscAndRefillsTheArtists) {
    std::vector<Record> shelf = Shelf();
    shelf.push_back(Disc(5, "More", {"x"}, "Counter"));
    Write(shelf);
    Start();
    Find("qu");
    ASSERT_EQ(Lines(IdTitles), Texts{"Quiet"});
    Select(IdTitles, "Quiet");
    h_.SetMessageBoxAnswer(IDYES);
    Press(IdDelete);
    EXPECT_EQ(Contents(), reference::Bytes({shelf[0], shelf[1], shelf[3], shelf[4]}));
    EXPECT_EQ(Lines(IdArtists), (Texts{"Counter", "Nobody", "Relay"}));
    EXPECT_EQ(Lines(IdTitles), Texts{});
    EXPECT_EQ(Lines(IdTracks), Texts{});

    // Numbers after the deleted record dropped by one.
    DoubleClick(IdArtists, "Counter");
    DoubleClick(IdTitles, "More");
    EXPECT_EQ(Lines(IdTracks), Texts{"x"});
    h_.ClearMessageBoxes();
    Press(IdDelete);
    EXPECT_EQ(Contents(), reference::Bytes({shelf[0], shelf[1], shelf[3]}));
    EXPECT_EQ(h_.MessageBoxes().size(), 1u);  // the question; no failure
}

TEST_F(DeleteDisc, ASharedTitleDeletesTheEarlierDisc) {
    std::vector<Record> shelf = {Disc(1, "Live", {"a"}, "Band"), Disc(2, "Live", {"b"}, "Band"), Disc(3, "Z", {}, "Band")};
    Write(shelf);
    Start();
    DoubleClick(IdArtists, "Band");
    SendDlgItemMessage(Window(), IdTitles, LB_SETCURSEL, 1, 0);
    h_.SetMessageBoxAnswer(IDYES);
    Press(IdDelete);
    EXPECT_EQ(Contents(), reference::Bytes({shelf[1], shelf[2]}));
}

// A deletion that cannot be done is told, and the lists show the file as it
// now is. Here the file cannot grow or be rewritten past a few bytes.
TEST_F(DeleteDisc, AFailedWriteIsReported) {
    std::vector<Record> shelf = Shelf();
    Write(shelf);
    Start();
    DoubleClick(IdArtists, "Relay");
    Select(IdTitles, "Network");
    h_.SetMessageBoxAnswer(IDYES);
    {
        FileSizeLimit limit(10);
        Press(IdDelete);
    }
    ASSERT_EQ(h_.MessageBoxes().size(), 2u);
    const auto& failure = h_.MessageBoxes()[1];
    EXPECT_EQ(failure.caption, "Catalorn");
    EXPECT_EQ(failure.type, MB_OK | MB_ICONSTOP);
    EXPECT_NE(failure.text.find("'Network' could not be deleted"), std::string::npos) << failure.text;
    EXPECT_EQ(Lines(IdTitles), Texts{});
    EXPECT_EQ(Lines(IdTracks), Texts{});
}

// The record number in list 102 was taken when it was filled; if the file
// was compacted meanwhile (another manager), that number is now another
// disc, which must not be deleted in its place.
TEST_F(DeleteDisc, ADiscMovedMeanwhileIsNotMistakenForAnother) {
    std::vector<Record> shelf = Shelf();
    Write(shelf);
    Start();
    DoubleClick(IdArtists, "Counter");
    Select(IdTitles, "Numbers");
    Write({shelf[1], shelf[2], shelf[3]});  // record 1 went: Numbers is now record 1
    h_.SetMessageBoxAnswer(IDYES);
    Press(IdDelete);
    EXPECT_EQ(Contents(), reference::Bytes({shelf[1], shelf[2], shelf[3]}));
    ASSERT_EQ(h_.MessageBoxes().size(), 2u);
    EXPECT_EQ(h_.MessageBoxes()[1].type, MB_OK | MB_ICONSTOP);
    // Why, unlike a failed write: the file changed, and what the lists show now is the new file.
    EXPECT_EQ(h_.MessageBoxes()[1].text,
              "The CD titled 'Numbers' was not deleted: the database SORVAN.RCD changed meanwhile, and the lists "
              "were refreshed.");
    EXPECT_EQ(Lines(IdArtists), (Texts{"Counter", "Mute", "Nobody"}));
}

// Record numbers are the manager's own and never stored: past 65,535 discs
// every disc still has its own number, to show, find and delete it by.
TEST_F(DeleteDisc, DiscsBeyondNumber65535KeepTheirOwnNumbers) {
    constexpr std::uint32_t Count = 70000;
    const std::set<std::uint32_t> far = {65535, 65536, 65537, Count};
    std::vector<Record> many;
    many.reserve(Count);
    for (std::uint32_t i = 1; i <= Count; ++i) {
        std::string n = std::to_string(i);
        many.push_back(Disc(i, "Disc " + n, {"Track " + n}, far.count(i) ? "Far " + n : "Shelf"));
    }
    Write(many);
    Start();
    for (std::uint32_t i : far) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        DoubleClick(IdArtists, "Far " + n);
        ASSERT_EQ(Lines(IdTitles), Texts{"Disc " + n});
        EXPECT_EQ(manager_->TitleEntries().at(0).RecordNumber, static_cast<std::int32_t>(i));
        DoubleClick(IdTitles, "Disc " + n);
        EXPECT_EQ(Lines(IdTracks), Texts{"Track " + n});
        Find("Track " + n);  // a number that once read as -1 ended the search
        EXPECT_EQ(Lines(IdTitles), Texts{"Disc " + n});
    }
    h_.SetMessageBoxAnswer(IDYES);
    DoubleClick(IdArtists, "Far 65537");
    Select(IdTitles, "Disc 65537");
    Press(IdDelete);
    for (const auto& box : h_.MessageBoxes()) EXPECT_EQ(box.type, MB_YESNO) << box.text;
    many.erase(many.begin() + 65536);
    EXPECT_EQ(Contents(), reference::Bytes(many));
}

}  // namespace
