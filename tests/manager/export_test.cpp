// "Create": the list file, byte for byte, and what the user is told.
#include <sys/stat.h>

#include "manager/list_export.h"
#include "tests/manager/manager_fixture.h"
#include "tests/titledb/file_size_limit.h"

using namespace manager;

namespace {

using ExportList = ManagerTest;

// The list as the old scan made it: for every artist line, a pass over the
// whole file from the start collecting that artist's discs.
std::string OnePass(TManagerDatabase& db, const std::vector<std::string>& artists, TListCounts& counts) {
    std::string out;
    WriteListBody(db, artists, counts, [&](std::string_view piece) { out += piece; });
    return out;
}

std::string ScanPerArtist(TManagerDatabase& db, const std::vector<std::string>& artists, TListCounts& counts) {
    std::string out;
    counts = {};
    char text[41];
    for (const std::string& artist : artists) {
        out += artist + "\r\n\t";
        db.Rewind();
        while (db.FindByArtist(artist.c_str()) != -1) {
            ++counts.Discs;
            unsigned n = db.GetTrackCount();
            for (unsigned slot = 0; slot <= n; ++slot) {
                db.GetSlot(slot, text);
                out += std::string(text) + "\r\n\t\t";
            }
            counts.Tracks += n;
            out += "\r\n\t";
        }
        out += "\r\n";
    }
    return out;
}

TEST_F(ExportList, WritesTheIndentedListAndShowsTheSummary) {
    Write({Disc(1, "First", {"One", "Two"}, "Alpha"), Disc(2, "Gamma", {"Delta"}, "Beta"),
           Disc(3, "Second", {"Solo"}, "Alpha")});
    Start();
    const std::filesystem::path path = folder_ / "music.lst";
    const std::string summary = "3 CDs and 4 tracks has been listed in\r\n" + path.string();
    EXPECT_EQ(ExportTo(path),
              "Alpha\r\n\tFirst\r\n\t\tOne\r\n\t\tTwo\r\n\t\t\r\n\tSecond\r\n\t\tSolo\r\n\t\t\r\n\t\r\n"
              "Beta\r\n\tGamma\r\n\t\tDelta\r\n\t\t\r\n\t\r\n" +
                  summary);
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    EXPECT_EQ(h_.MessageBoxes()[0].text, summary);
    EXPECT_EQ(h_.MessageBoxes()[0].caption, "Catalorn");
    EXPECT_EQ(h_.MessageBoxes()[0].type, MB_OK);
}

TEST_F(ExportList, EdgeCases) {
    struct Case {
        const char* what;
        std::vector<Record> discs;
        std::string body;
        const char* counts;
    } cases[] = {
        {"empty database", {}, "", "0 CDs and 0 tracks"},
        {"a disc with no tracks", {Disc(1, "Nothing", {}, "Void")}, "Void\r\n\tNothing\r\n\t\t\r\n\t\r\n", "1 CDs and 0 tracks"},
        {"case variants under the listed spelling",
         {Disc(1, "A", {"x"}, "orla"), Disc(2, "B", {}, "ORLA")},
         "orla\r\n\tA\r\n\t\tx\r\n\t\t\r\n\tB\r\n\t\t\r\n\t\r\n", "2 CDs and 1 tracks"},
        {"an accented artist beside its letter",
         {Disc(1, "Z", {}, "Zed"), Disc(2, "E", {}, "\xC9" "dith"), Disc(3, "F", {}, "Eden")},
         "Eden\r\n\tF\r\n\t\t\r\n\t\r\n\xC9" "dith\r\n\tE\r\n\t\t\r\n\t\r\nZed\r\n\tZ\r\n\t\t\r\n\t\r\n", "3 CDs and 0 tracks"},
    };
    for (const Case& c : cases) {
        Write(c.discs);
        Start();
        const std::filesystem::path path = folder_ / (std::to_string(&c - cases) + ".lst");
        EXPECT_EQ(ExportTo(path), c.body + c.counts + " has been listed in\r\n" + path.string()) << c.what;
    }
}

// A name without an extension gets .lst; a relative one is shown with its
// full path.
TEST_F(ExportList, TakesTheDefaultExtensionAndShowsTheFullPath) {
    Write({});
    Start();
    h_.SetSaveFileAnswer("discs");
    Press(IdCreate);
    EXPECT_EQ(Read(folder_ / "discs.lst"), "0 CDs and 0 tracks has been listed in\r\n" + (folder_ / "discs.lst").string());
}

TEST_F(ExportList, CancelWritesNothing) {
    Write({Disc(1, "A", {}, "B")});
    Start();
    h_.SetSaveFileAnswer("");
    Press(IdCreate);
    EXPECT_TRUE(h_.MessageBoxes().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // SORVAN.RCD only
}

// The list is written from list 101 as it was filled and the file as it is
// now: a disc the player added under a known artist is listed, one under a
// new artist is not, and an artist whose discs were renamed keeps its line.
TEST_F(ExportList, ListsTheArtistsOfTheListFromTheFileAsItIsNow) {
    Write({Disc(1, "Old", {"a"}, "Gone"), Disc(2, "Kept", {"b"}, "Stays")});
    Start();
    Write({Disc(1, "Old", {"a"}, "Renamed"), Disc(2, "Kept", {"b"}, "Stays"), Disc(3, "New", {"c"}, "stays"),
           Disc(4, "Other", {}, "Newcomer")});
    const std::filesystem::path path = folder_ / "now.lst";
    EXPECT_EQ(ExportTo(path), "Gone\r\n\t\r\nStays\r\n\tKept\r\n\t\tb\r\n\t\t\r\n\tNew\r\n\t\tc\r\n\t\t\r\n\t\r\n"
                                   "2 CDs and 2 tracks has been listed in\r\n" + path.string());
}

// However the list is computed, it is the bytes of the scan per artist.
TEST_F(ExportList, OnePassGivesTheBytesOfTheScanPerArtist) {
    std::vector<Record> discs;
    const char* artists[] = {"Nova", "nova", "Nova Quartet", "\xC4rger", "\xE4rger", "", "ABC Trio", "abc trio live"};
    for (std::uint32_t i = 0; i < 60; ++i) {
        std::vector<std::string> tracks;
        for (unsigned t = 0; t < i % 5; ++t) tracks.push_back("T" + std::to_string(i) + "." + std::to_string(t));
        discs.push_back(Disc(i + 1, "Disc " + std::to_string(i % 7), tracks, artists[i * 7 % 8]));
    }
    Write(discs);
    // "NOVA" after "nova": a second spelling of a line lists the same discs again.
    std::vector<std::string> lines = {"ABC TRIO", "abc trio live", "Missing", "nova", "NOVA", "Nova Quartet", "\xC4rger", "\xE4rger", ""};
    TManagerDatabase db;
    db.Init();
    ASSERT_EQ(db.Open(Database().c_str()), 0);
    TListCounts scanned, onePass;
    std::string expected = ScanPerArtist(db, lines, scanned);
    EXPECT_EQ(OnePass(db, lines, onePass), expected);
    EXPECT_EQ(onePass.Discs, scanned.Discs);
    EXPECT_EQ(onePass.Tracks, scanned.Tracks);
    EXPECT_GT(scanned.Discs, 40);

    // A record cut short at the end ends both the same way.
    std::ofstream(Database(), std::ios::binary | std::ios::app) << reference::Bytes(Disc(99, "Cut", {"x"}, "nova")).substr(0, 60);
    expected = ScanPerArtist(db, lines, scanned);
    EXPECT_EQ(OnePass(db, lines, onePass), expected);
}

// Only the text of a slot is written: not the bytes behind its zero, and
// no more than 40 characters of a slot without one; the longest records
// and texts give the scan's bytes too.
TEST_F(ExportList, OnlyTheTextsOfTheSlotsAreWritten) {
    std::vector<std::string> longest(255, std::string(40, 'x'));
    std::vector<Record> discs = {Disc(1, std::string("Title\0hidden", 12), {std::string("One\0hidden", 10), ""}, "Solo"),
                                 Disc(2, std::string(41, 'W'), longest, "solo"), Disc(3, "Last", {}, std::string(41, 'A'))};
    Write(discs);
    TManagerDatabase db;
    db.Init();
    ASSERT_EQ(db.Open(Database().c_str()), 0);
    const std::vector<std::string> lines = {"SOLO", std::string(40, 'A')};
    TListCounts scanned, onePass;
    const std::string list = OnePass(db, lines, onePass);
    EXPECT_EQ(list, ScanPerArtist(db, lines, scanned));
    EXPECT_EQ(list.find("hidden"), std::string::npos);
    const std::string first = "SOLO\r\n\tTitle\r\n\t\tOne\r\n\t\t\r\n\t\t\r\n\t";
    EXPECT_EQ(list.substr(0, first.size()), first);
    EXPECT_EQ(onePass.Discs, 3);
    EXPECT_EQ(onePass.Tracks, 257);
}

// The list is told written only when all of it was: a file that cannot be
// made, or that runs out of room, is reported and no summary is shown.
TEST_F(ExportList, AFileThatCannotBeWrittenIsReported) {
    Write({Disc(1, "First", {"One", "Two"}, "Alpha")});
    Start();
    std::filesystem::create_directory(folder_ / "taken.lst");
    struct Case {
        const char* what;
        std::filesystem::path path;
        rlim_t limit;
    } cases[] = {{"a folder of that name", folder_ / "taken.lst", RLIM_INFINITY}, {"no room", folder_ / "full.lst", 20}};
    for (const Case& c : cases) {
        h_.SetSaveFileAnswer(c.path.string());
        h_.ClearMessageBoxes();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY) limit = std::make_unique<FileSizeLimit>(c.limit);
            Press(IdCreate);
        }
        ASSERT_EQ(h_.MessageBoxes().size(), 1u) << c.what;
        const auto& box = h_.MessageBoxes()[0];
        EXPECT_EQ(box.caption, "Catalorn") << c.what;
        EXPECT_EQ(box.type, MB_OK | MB_ICONSTOP) << c.what;
        EXPECT_EQ(box.text, "The list file could not be written:\n" + c.path.string()) << c.what;
    }
}

}  // namespace
