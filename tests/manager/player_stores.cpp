// Stands in for the player in the two-process test: names new discs one
// after another in SORVAN.RCD in the current folder, the way the player's
// editor stores them (look up, set the texts, store), until a file STOP
// appears; then writes how many it stored into STORED.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "identity/folders_for_tests.h"
#include "titledb/title_database.h"

int main() {
    suite::NameFoldersForTests();
    TTitleDatabase db;
    db.Init();
    if (db.Open("SORVAN.RCD") != 0) return 1;
    int stored = 0;
    while (!std::filesystem::exists("STOP")) {
        // Keys from 0x10000 on: apart from the discs the test starts with.
        TDiscKey key{0x10000u + static_cast<unsigned>(stored + 1), 3};
        db.Find(key);
        std::string title = "New " + std::to_string(stored + 1);
        db.SetSlot(0, title.c_str());
        db.SetSlot(1, "one");
        db.SetSlot(4, "Player");
        if (!db.Store()) return 1;
        ++stored;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::ofstream("STORED") << stored;
    return 0;
}
