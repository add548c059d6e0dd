// The player stores discs in one process while the manager deletes others in
// this one: each program's operation is whole, so no disc is lost.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/manager/manager_fixture.h"
#include "titledb/manager_database.h"

extern char** environ;

using namespace manager;

namespace {

using TwoPrograms = ManagerTest;

TEST_F(TwoPrograms, ThePlayerStoresWhileTheManagerDeletesAndNeitherIsLost) {
    constexpr int OldDiscs = 40;
    std::vector<Record> old;
    for (std::uint32_t i = 1; i <= OldDiscs; ++i)
        old.push_back(Disc(i, "Old " + std::to_string(i), {"a", "b", "c", "d", "e", "f", "g", "h"}, "Shelf"));
    Write(old);
    const auto startSize = std::filesystem::file_size(Database());
    Start();

    char* args[] = {const_cast<char*>(PLAYER_STORES), nullptr};
    pid_t player = 0;
    ASSERT_EQ(posix_spawn(&player, PLAYER_STORES, nullptr, nullptr, args, environ), 0);
    while (std::filesystem::file_size(Database()) == startSize) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Delete half the old discs one by one, as a user would, while the
    // player keeps storing.
    h_.SetMessageBoxAnswer(IDYES);
    std::set<std::string> deleted;
    while (deleted.size() < OldDiscs / 2) {
        DoubleClick(IdArtists, "Shelf");
        std::string title = Lines(IdTitles).front();
        Select(IdTitles, title);
        Press(IdDelete);
        deleted.insert(title);
    }
    std::ofstream("STOP").close();
    int status = 0;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int NewDiscs = std::stoi(Read(folder_ / "STORED"));
    EXPECT_GT(NewDiscs, 1);

    for (const auto& box : h_.MessageBoxes()) EXPECT_EQ(box.type, MB_YESNO) << box.text;  // no failure told

    // Every record is whole and where it belongs: the kept old discs and
    // every new one, each once.
    TManagerDatabase db;
    db.Init();
    ASSERT_EQ(db.Open(Database().c_str()), 0);
    std::multiset<std::string> titles;
    char title[41];
    db.Rewind();
    while (db.ReadNext()) {
        db.GetSlot(0, title);
        titles.insert(title);
    }
    std::multiset<std::string> expected;
    for (int i = 1; i <= OldDiscs; ++i)
        if (!deleted.count("Old " + std::to_string(i))) expected.insert("Old " + std::to_string(i));
    for (int i = 1; i <= NewDiscs; ++i) expected.insert("New " + std::to_string(i));
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(std::filesystem::file_size(Database()),
              (OldDiscs - deleted.size()) * (5 + 41 * 10) + static_cast<size_t>(NewDiscs) * (5 + 41 * 5));
}

}  // namespace
