// The three lists: artists at start, the discs of an artist, the tracks of a
// disc, the discs that share a track name, and the list colours.
#include "platform/gdi.h"
#include "tests/manager/manager_fixture.h"

using namespace manager;

namespace {

using Browse = ManagerTest;

TEST_F(Browse, AMissingDatabaseIsCreatedAndTheListsStayEmpty) {
    Start();
    EXPECT_TRUE(std::filesystem::exists(Database()));
    EXPECT_EQ(Contents(), "");
    for (int list : {IdArtists, IdTitles, IdTracks}) EXPECT_EQ(Lines(list), Texts{}) << list;
}

TEST_F(Browse, TheWindowIsTheCatalornDialog) {
    Start();
    char caption[32] = "";
    GetWindowText(Window(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Catalorn");
    EXPECT_STREQ(manager_->ClassName(), "bordlg_main");
    for (int id : {IdArtists, IdTitles, IdTracks, IdFindTrack, IdCreate, IdExit, IdDelete})
        EXPECT_NE(GetDlgItem(Window(), id), 0u) << id;
}

// Artists that differ in ASCII case are one line; one artist's name being the
// start of another's does not hide either, whichever comes first in the file.
TEST_F(Browse, ListsEachArtistOnceInAlphabeticalOrder) {
    struct Case {
        std::vector<std::string> artists;
        Texts expected;
    } cases[] = {
        {{"Orla", "ORLA"}, {"Orla"}},
        {{"ORLA", "orla", "Orla"}, {"ORLA"}},
        {{"Nova", "Nova Quartet"}, {"Nova", "Nova Quartet"}},
        {{"Nova Quartet", "Nova"}, {"Nova", "Nova Quartet"}},
        {{"beta", "Alpha", "\xC4rger", "\xE4rger"}, {"Alpha", "\xC4rger", "\xE4rger", "beta"}},
        {{"Zed", "\xC9" "dith Sorel", "Eden Row", "edith"}, {"Eden Row", "edith", "\xC9" "dith Sorel", "Zed"}},
        // Alike in their first letters, then as above.
        {{"the rolling", "The Rollers", "THE ROLL", "The Roll"}, {"THE ROLL", "The Rollers", "the rolling"}},
        {{"\xE4rger und Streit", "Arger und Streit", "\xC4rger und Streit"},
         {"Arger und Streit", "\xE4rger und Streit", "\xC4rger und Streit"}},
    };
    for (const Case& c : cases) {
        std::vector<Record> records;
        for (std::uint32_t i = 0; i < c.artists.size(); ++i) records.push_back(Disc(i + 1, "T", {"x"}, c.artists[i]));
        Write(records);
        Start();
        EXPECT_EQ(Lines(IdArtists), c.expected) << c.artists.front();
    }
}

TEST_F(Browse, AnArtistsDiscsIncludeThoseSpeltInAnotherCase) {
    Write({Disc(1, "First", {"a"}, "Orla"), Disc(2, "Other", {"b"}, "Someone"), Disc(3, "Second", {"c"}, "ORLA")});
    Start();
    DoubleClick(IdArtists, "Orla");
    EXPECT_EQ(Lines(IdTitles), (Texts{"First", "Second"}));
    ASSERT_EQ(manager_->TitleEntries().size(), 2u);
    EXPECT_EQ(manager_->TitleEntries()[0].RecordNumber, 1);
    EXPECT_EQ(manager_->TitleEntries()[1].RecordNumber, 3);
    EXPECT_EQ(Lines(IdTracks), Texts{});
}

TEST_F(Browse, ADiscShowsItsTracksInTrackOrder) {
    Write({Disc(1, "Gamma", {"Zulu", "Alpha", "Mike"}, "Beta"), Disc(2, "Silent", {}, "Beta")});
    Start();
    DoubleClick(IdArtists, "Beta");
    DoubleClick(IdTitles, "Gamma");
    EXPECT_EQ(Lines(IdTracks), (Texts{"Zulu", "Alpha", "Mike"}));
    DoubleClick(IdTitles, "Silent");
    EXPECT_EQ(Lines(IdTracks), Texts{});
}

TEST_F(Browse, ASharedTitleStandsForTheEarlierDisc) {
    Write({Disc(1, "Live", {"early"}, "Band"), Disc(2, "Live", {"late"}, "Band")});
    Start();
    DoubleClick(IdArtists, "Band");
    EXPECT_EQ(Lines(IdTitles), (Texts{"Live", "Live"}));
    SendDlgItemMessage(Window(), IdTitles, LB_SETCURSEL, 1, 0);
    Notify(IdTitles, LBN_DBLCLK);
    EXPECT_EQ(Lines(IdTracks), Texts{"early"});
}

// Selecting a title, with the mouse as with the keyboard, moves the artists
// list to that disc's artist and fills nothing.
TEST_F(Browse, SelectingATitleSelectsItsArtist) {
    Write({Disc(1, "Blue", {"One", "Two"}, "nova quartet"), Disc(2, "Red", {"Two"}, "Nova")});
    Start();
    Find("e");
    ASSERT_EQ(Lines(IdTitles), (Texts{"Blue", "Red"}));
    Click(IdTitles, "Blue");
    EXPECT_EQ(Selected(IdArtists), "nova quartet");
    Click(IdTitles, "Red");
    EXPECT_EQ(Selected(IdArtists), "Nova");
    SetFocus(GetDlgItem(Window(), IdTitles));
    h_.KeyDown(GetDlgItem(Window(), IdTitles), VK_UP);
    EXPECT_EQ(Selected(IdArtists), "nova quartet");
    EXPECT_EQ(Lines(IdTitles), (Texts{"Blue", "Red"}));
    EXPECT_EQ(Lines(IdTracks), Texts{});
}

// A track name lists every disc with a track of that name, whole name,
// ASCII case ignored, titles and artists not counted.
TEST_F(Browse, ATrackNameListsTheDiscsThatHaveIt) {
    Write({Disc(1, "One", {"Harbour", "Rain"}, "A"), Disc(2, "rain", {"Sun"}, "rain"), Disc(3, "Three", {"RAIN"}, "B"),
           Disc(4, "Four", {"Rainy"}, "C")});
    Start();
    DoubleClick(IdArtists, "A");
    DoubleClick(IdTitles, "One");
    DoubleClick(IdTracks, "Rain");
    EXPECT_EQ(Lines(IdTitles), (Texts{"One", "Three"}));
    EXPECT_EQ(Lines(IdTracks), (Texts{"Harbour", "Rain"}));
}

// The lists show the file as it was when they were filled: an artist whose
// discs were renamed meanwhile lists nothing.
TEST_F(Browse, AnArtistNoLongerInTheFileListsNoDiscs) {
    Write({Disc(1, "First", {"a"}, "Old"), Disc(2, "Second", {"b"}, "Other")});
    Start();
    DoubleClick(IdArtists, "Other");
    ASSERT_EQ(Lines(IdTitles), Texts{"Second"});
    Write({Disc(1, "First", {"a"}, "New"), Disc(2, "Second", {"b"}, "Other")});
    DoubleClick(IdArtists, "Old");
    EXPECT_EQ(Lines(IdTitles), Texts{});
    EXPECT_EQ(Lines(IdArtists), (Texts{"Old", "Other"}));
}

// Red artists, green titles, blue tracks, all on light cyan; every other
// control and the dialog keep the platform's colours.
TEST_F(Browse, ListColours) {
    Start();
    struct Case {
        int id;
        WORD kind;
        COLORREF text;
    } cases[] = {{IdArtists, CTLCOLOR_LISTBOX, RGB(255, 0, 0)},
                 {IdTitles, CTLCOLOR_LISTBOX, RGB(0, 128, 0)},
                 {IdTracks, CTLCOLOR_LISTBOX, RGB(0, 0, 255)},
                 {IdExit, CTLCOLOR_BTN, 0},
                 {0, CTLCOLOR_DLG, 0}};
    for (const Case& c : cases) {
        HDC dc = CreateCompatibleDC(0);
        HWND control = c.id ? GetDlgItem(Window(), c.id) : Window();
        SetTextColor(dc, RGB(1, 2, 3));
        LRESULT brush = SendMessage(Window(), WM_CTLCOLOR, dc, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(control), c.kind)));
        COLORREF text = SetTextColor(dc, RGB(1, 2, 3));
        if (c.kind == CTLCOLOR_LISTBOX) {
            EXPECT_NE(brush, 0) << c.id;
            EXPECT_EQ(text, c.text) << c.id;
        } else {
            EXPECT_EQ(brush, 0) << c.id;
            EXPECT_EQ(text, RGB(1, 2, 3)) << c.id;
        }
        DeleteDC(dc);
    }
    // The brush is light cyan: fill a picture with it and look.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP canvas = LoadBitmap(1127);
    ASSERT_NE(canvas, 0u);
    SelectObject(dc, canvas);
    auto brush = static_cast<HBRUSH>(SendMessage(Window(), WM_CTLCOLOR, dc,
                                                 static_cast<LPARAM>(MAKELONG(static_cast<WORD>(GetDlgItem(Window(), IdTitles)), CTLCOLOR_LISTBOX))));
    RECT all{0, 0, 4, 4};
    FillRect(dc, &all, brush);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(128, 255, 255));
    DeleteDC(dc);
    DeleteObject(canvas);
}

TEST_F(Browse, ExitClosesTheWindow) {
    Start();
    Press(IdExit);
    EXPECT_FALSE(IsWindow(Window()));
}

}  // namespace
