// Arbitrary bytes as the database file, through every operation. Besides not
// crashing or reading out of bounds, a lookup must agree with the walk from
// key to key, and a store must put its record where that walk says (over
// the record with its key, even one cut short by the end of the file; else
// where the walk ends), change no byte but those of that one record, and be
// found again.
//
// The same input also builds a well-formed file and damages it (bytes
// flipped or set, runs zeroed, bytes cut out or put in, the end cut off):
// a record the damage cut short is still its disc's, and a new disc stored
// into the damaged file is found again.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/titledb/damaged_files.h"
#include "tests/titledb/reference_writer.h"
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

std::string KeyBytes(const TDiscKey& key) {
    auto bytes = key.Encode();
    return {bytes.begin(), bytes.end()};
}

// Looks the disc up and stores it with a new artist, as the player does,
// into the file as it is, and checks the outcome against the walk the
// reference writer makes.
void CheckStore(const TDiscKey& key, const char* artist) {
    const std::string before = Contents();
    const std::string keyBytes = KeyBytes(key);
    const reference::Place place = reference::PlaceFor(before, keyBytes);
    TTitleDatabase player;
    player.Init();
    player.Open(FuzzFile().c_str());
    Check(player.Find(key) == place.matched, "a lookup and the walk from key to key disagree");
    ReadEverySlot(player);
    const unsigned artistSlot = key.TrackCount + 1u;
    player.SetSlot(artistSlot, artist);
    const bool stored = player.Store();
    const std::string after = Contents();
    if (!stored) Check(after == before, "a failed store changed the file");
    Check(stored, "a store failed");

    const std::size_t at = place.offset, length = titledb::RecordSize(key.TrackCount);
    const std::size_t kept = std::min(at, before.size());
    Check(after.size() == std::max(before.size(), at + length), "a store left the file at a wrong length");
    Check(after.compare(0, kept, before, 0, kept) == 0, "a store changed bytes in front of its record");
    for (std::size_t gap = kept; gap < at; ++gap) Check(after[gap] == '\0', "the gap before a record is not zeros");
    Check(after.compare(at, keyBytes.size(), keyBytes) == 0, "a stored record lacks its key");
    if (at + length < before.size())
        Check(after.compare(at + length, std::string::npos, before, at + length, std::string::npos) == 0,
              "a store changed bytes behind its record");
    // The slots it was not told to change are the file's bytes, those the
    // end of the file cut off zeros.
    for (unsigned slot = 0; slot < artistSlot; ++slot) {
        const std::size_t from = at + titledb::KeySize + slot * titledb::SlotSize;
        std::string expected = place.matched && from < before.size() ? before.substr(from, titledb::SlotSize) : "";
        expected.resize(titledb::SlotSize, '\0');
        Check(after.compare(from, titledb::SlotSize, expected) == 0, "a slot left alone was written otherwise");
    }

    TTitleDatabase reader;
    reader.Open(FuzzFile().c_str());
    Check(reader.Find(key), "a stored record is not found again");
    char text[41] = "";
    reader.GetSlot(artistSlot, text);
    Check(std::strcmp(text, artist) == 0, "a stored text does not read back");
}

void PlayerOperations(const std::uint8_t* data, std::size_t size) {
    CheckStore(KeyFrom(data, size), "fuzzed artist");  // often the file's first key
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
    // So does the pass over a view of the whole file, mapped or read into
    // memory, and its views still read the same in the work after it.
    for (bool refused : {false, true}) {
        TManagerDatabase viewer;
        viewer.Init();
        viewer.Open(FuzzFile().c_str(), {.mappingRefused = refused});
        std::string seen, afterwards;
        std::vector<titledb::TRecordView> views;
        auto texts = [](const titledb::TRecordView& record, std::string& out) {
            for (unsigned slot = 0; slot < record.Key.TrackCount + 2u; ++slot) out.append(1, '\n').append(record.Text(slot));
        };
        viewer.ReadAllThen(
            [&](const titledb::TRecordView& record) {
                views.push_back(record);
                texts(record, seen);
            },
            [&] {
                for (const titledb::TRecordView& view : views) texts(view, afterwards);
            });
        Check(seen == loaded && afterwards == loaded, "the pass over the whole file and ReadNext see different records");
    }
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

void WriteFile(const std::string& bytes) {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The key of the record the walk ends in when the end of the file cuts it
// short, if it does.
std::optional<TDiscKey> CutShortRecord(const std::string& file) {
    std::size_t offset = 0;
    while (file.size() - offset >= titledb::KeySize) {
        const TDiscKey key = TDiscKey::Decode(reinterpret_cast<const std::uint8_t*>(file.data() + offset));
        offset += titledb::RecordSize(key.TrackCount);
        if (offset > file.size()) return key;
    }
    return std::nullopt;
}

void StoreIntoDamagedFile(const std::uint8_t* data, std::size_t size) {
    damaged::TInput in{data, size};
    std::string file = damaged::WellFormedFile(in);
    damaged::Damage(file, in);
    // A disc the file cannot hold anywhere, not even out of step.
    TDiscKey key{0x00003B4Au, std::uint8_t(2 + in.Byte() % 20)};
    while (file.find(KeyBytes(key)) != std::string::npos) ++key.DiscLength;
    WriteFile(file);
    CheckStore(key, "fuzzed title");
    if (std::optional<TDiscKey> cut = CutShortRecord(file)) {
        WriteFile(file);
        CheckStore(*cut, "typed again");
    }
}

}  // namespace
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(std::string(reinterpret_cast<const char*>(data), size));
    ManagerOperations(data, size);
    PlayerOperations(data, size);
    StoreIntoDamagedFile(data, size);
    std::remove(FuzzFile().c_str());
    return 0;
}
