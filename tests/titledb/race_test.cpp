// The player stores and edits discs while one or two managers delete others
// back to back, each program in its own process: nothing the player stored
// is lost, and every manager deletes exactly the discs it meant to.
//
// TITLEDB_RACE_STORES sets how many discs the player stores (default 300);
// the old discs are four fifths as many, and the managers delete half of them.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Record;

int StoreCount() {
    const char* count = std::getenv("TITLEDB_RACE_STORES");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 300;
}

Record OldDisc(int i) {
    Record record{0x00010000u + static_cast<std::uint32_t>(i), 10, {"Old " + std::to_string(i)}};
    for (int t = 1; t <= 10; ++t) record.slots.push_back("track " + std::to_string(t));
    record.slots.push_back("Shelf " + std::to_string(i));
    return record;
}

TDiscKey NewKey(int i) { return {0x00400000u + static_cast<std::uint32_t>(i), 3}; }
std::string NewTitle(int i, bool edited) { return "New " + std::to_string(i) + (edited ? " edited" : ""); }
// Every third new disc is renamed once, three discs later: a store in place.
bool Edited(int i, int stores) { return i % 3 == 0 && i + 3 <= stores; }

template <typename Body>
pid_t InChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    return child;
}

int ExitCode(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class TitleDbRace : public DatabaseFile, public ::testing::WithParamInterface<int> {
protected:
    // The player: stores new discs one after another, the way its editor
    // does (look up, set a text, store), and renames some of them later.
    // Exits with the number of stores that failed.
    int Player(int stores) const {
        TTitleDatabase db;
        db.Init();
        if (db.Open(path_.c_str()) != 0) return 100;
        int failed = 0;
        for (int i = 1; i <= stores; ++i) {
            db.Find(NewKey(i));
            db.SetSlot(0, NewTitle(i, false).c_str());
            db.SetSlot(4, "Player");
            failed += !db.Store();
            if (i > 3 && Edited(i - 3, stores)) {
                db.Find(NewKey(i - 3));
                db.SetSlot(0, NewTitle(i - 3, true).c_str());
                failed += !db.Store();
            }
        }
        return std::min(failed, 99);
    }

    // A manager: deletes its discs one by one as its dialog does: a search
    // gives the disc's number, and the delete names the disc it expects
    // there. Another manager's delete in between moves the disc; then it
    // looks again. Exits 1 when a delete failed, 2 when a disc it meant to
    // delete was gone (someone deleted it in its place).
    int Manager(const std::vector<int>& discs, const std::string& tally) const {
        TManagerDatabase db;
        db.Init();
        if (db.Open(path_.c_str()) != 0) return 100;
        int moved = 0;
        for (int i : discs) {
            const Record disc = OldDisc(i);
            for (;;) {
                db.Rewind();
                std::int32_t number = db.FindByArtist(disc.slots.back().c_str());
                if (number < 0) return 2;
                auto outcome = db.DeleteRecord(static_cast<std::uint32_t>(number), {disc.discLength, disc.trackCount});
                if (outcome == TManagerDatabase::TDeleteOutcome::Deleted) break;
                if (outcome == TManagerDatabase::TDeleteOutcome::Failed) return 1;
                ++moved;
            }
        }
        std::ofstream(tally) << moved;
        return 0;
    }
};

TEST_P(TitleDbRace, NothingIsLostAndNothingMisdeleted) {
    const int managers = GetParam();
    const int stores = StoreCount();
    const int oldDiscs = stores * 4 / 5;
    std::vector<Record> old;
    for (int i = 1; i <= oldDiscs; ++i) old.push_back(OldDisc(i));
    Write(old);

    // The managers share the even-numbered discs between them, taking turns
    // down the file, so that each one's deletes move the other's discs.
    std::vector<std::vector<int>> targets(static_cast<std::size_t>(managers));
    for (int i = 2; i <= oldDiscs; i += 2) targets[static_cast<std::size_t>(i / 2 % managers)].push_back(i);

    pid_t player = InChild([&] { return Player(stores); });
    std::vector<pid_t> deleters;
    for (int m = 0; m < managers; ++m)
        deleters.push_back(InChild([&, m] { return Manager(targets[static_cast<std::size_t>(m)], path_ + ".tally" + std::to_string(m)); }));
    EXPECT_EQ(ExitCode(player), 0) << "stores failed";
    int moved = 0;
    for (int m = 0; m < managers; ++m) {
        EXPECT_EQ(ExitCode(deleters[static_cast<std::size_t>(m)]), 0) << "manager " << m;
        std::ifstream tally(path_ + ".tally" + std::to_string(m));
        int count = 0;
        tally >> count;
        moved += count;
    }
    std::cout << managers << " manager(s): " << stores << " discs stored, " << oldDiscs / 2
              << " deleted, " << moved << " deletes found their disc moved and looked again\n";

    // Every record is whole and where it belongs: the old discs no manager
    // meant to delete, and every new disc with its last title, each once.
    std::multiset<std::string> expected, titles;
    for (int i = 1; i <= oldDiscs; i += 2) expected.insert(OldDisc(i).slots[0]);
    for (int i = 1; i <= stores; ++i) expected.insert(NewTitle(i, Edited(i, stores)));
    TManagerDatabase db;
    OpenInto(db);
    db.Rewind();
    char title[41];
    while (db.ReadNext()) {
        db.GetSlot(0, title);
        titles.insert(title);
    }
    EXPECT_FALSE(db.DamagedAt());
    std::vector<std::string> lost, extra;
    std::set_difference(expected.begin(), expected.end(), titles.begin(), titles.end(), std::back_inserter(lost));
    std::set_difference(titles.begin(), titles.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_EQ(lost.size(), 0u) << "lost or deleted by mistake, e.g. " << (lost.empty() ? "" : lost.front());
    EXPECT_EQ(extra.size(), 0u) << "kept against a delete or stored twice, e.g. " << (extra.empty() ? "" : extra.front());
    EXPECT_EQ(Contents().size(), reference::Bytes(OldDisc(1)).size() * static_cast<std::size_t>((oldDiscs + 1) / 2) +
                                     static_cast<std::size_t>(stores) * (5 + 41 * 5));
}

INSTANTIATE_TEST_SUITE_P(Managers, TitleDbRace, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Managers"; });

}  // namespace
