// Arbitrary bytes as the database file, through every operation. Besides not
// crashing or reading out of bounds, a store must always be found again: the
// scan that placed it is the scan that looks for it. In a file the store
// found damaged, the record goes behind everything the file holds, where no
// walk may reach it; there every byte that was in the file must stay.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "titledb/manager_database.h"

namespace {

const std::string& FuzzFile() {
    static const std::string path = [] {
        std::filesystem::path folder =
            std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        return (folder / ("fuzz_titledb_" + std::to_string(::getpid()) + ".rcd")).string();
    }();
    return path;
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_titledb: %s\n", what);
    std::abort();
}

TDiscKey KeyFrom(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[5] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(size, 5));
    return TDiscKey::Decode(bytes);
}

std::string Contents() {
    std::ifstream in(FuzzFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReadEverySlot(const TTitleDatabase& db) {
    char text[41];
    for (unsigned i = 0; i < 258; ++i) db.GetSlot(i, text);
}

void PlayerOperations(const std::uint8_t* data, std::size_t size) {
    TTitleDatabase player;
    player.Init();
    player.Open(FuzzFile().c_str());
    const TDiscKey key = KeyFrom(data, size);  // often the file's first key
    player.Find(key);
    ReadEverySlot(player);
    player.SetSlot(key.TrackCount + 1u, "fuzzed artist");
    const std::string before = Contents();
    bool stored = player.Store();
    if (player.DamagedAt()) {
        Check(Contents().compare(0, before.size(), before) == 0, "a store in a damaged file changed its bytes");
        return;
    }

    TTitleDatabase reader;
    reader.Open(FuzzFile().c_str());
    Check(!stored || reader.Find(key), "a stored record is not found again");
    char artist[41] = "";
    reader.GetSlot(key.TrackCount + 1u, artist);
    Check(!stored || std::strcmp(artist, "fuzzed artist") == 0, "a stored text does not read back");
}

void ManagerOperations(const std::uint8_t* data, std::size_t size) {
    TManagerDatabase manager;
    manager.Init();
    manager.Open(FuzzFile().c_str());
    // The pass that looks in place sees exactly the texts ReadNext loads.
    std::string loaded, inPlace;
    char slotText[41];
    manager.Rewind();
    while (manager.ReadNext()) {
        ReadEverySlot(manager);
        for (unsigned slot = 0; slot < manager.GetTrackCount() + 2u; ++slot)
            loaded.append(1, '\n').append((manager.GetSlot(slot, slotText), slotText));
    }
    manager.Rewind();
    manager.ReadEachInPlace([&](const titledb::TRecordView& record) {
        for (unsigned slot = 0; slot < record.Key.TrackCount + 2u; ++slot) inPlace.append(1, '\n').append(record.Text(slot));
    });
    Check(inPlace == loaded, "the pass in place and ReadNext see different records");
    std::string needle(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 3));
    needle = needle.c_str();
    char text[41];
    std::snprintf(text, sizeof text, "%s", needle.c_str());
    manager.Rewind();
    while (manager.FindText(text) != -1) ReadEverySlot(manager);
    manager.Rewind();
    while (manager.FindByArtist(needle.c_str()) != -1) manager.GetTrackCount();
    manager.Rewind();
    while (manager.FindTrack(needle.c_str()) != -1) manager.GetTrackCount();
    std::uint16_t m = size > 5 ? data[5] % 8 : 1;
    manager.ReadRecord(m);
    ReadEverySlot(manager);
    manager.DeleteRecord(m);
    manager.ReadNext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ManagerOperations(data, size);
    PlayerOperations(data, size);
    std::remove(FuzzFile().c_str());
    return 0;
}
