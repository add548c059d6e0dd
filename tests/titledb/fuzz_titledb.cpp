// Arbitrary bytes as the database file, through every operation. Besides not
// crashing or reading out of bounds, a store must always be found again: the
// scan that placed it is the scan that looks for it. In a file the store
// found damaged, the record goes behind everything the file holds, where no
// walk may reach it. Whatever the file holds, a store changes no byte but
// those of the one whole record it replaces.
//
// The same input also builds a well-formed file and damages it (bytes
// flipped or set, runs zeroed, bytes cut out or put in, the end cut off)
// before a new disc is stored: every byte of the damaged file survives.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A store either appends one whole record with its key behind every byte
// that was there, or rewrites in place one record that lies wholly within
// the file and starts with the key.
void CheckOnlyTheRecordChanged(const std::string& before, const std::string& after, const TDiscKey& key) {
    const std::size_t length = titledb::RecordSize(key.TrackCount);
    const std::string keyBytes = KeyBytes(key);
    if (after.size() != before.size()) {
        Check(after.size() == before.size() + length, "a store changed the file's length by other than one record");
        Check(after.compare(0, before.size(), before) == 0, "a store that appended changed bytes in front");
        Check(after.compare(before.size(), keyBytes.size(), keyBytes) == 0, "an appended record lacks its key");
        return;
    }
    std::size_t first = 0;
    while (first < before.size() && before[first] == after[first]) ++first;
    if (first == before.size()) return;
    std::size_t last = before.size() - 1;
    while (before[last] == after[last]) --last;
    for (std::size_t at = 0; at <= first; ++at) {
        if (at + length <= before.size() && last < at + length && before.compare(at, keyBytes.size(), keyBytes) == 0)
            return;
    }
    Check(false, "a store changed bytes outside the record it replaces");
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
    const std::string after = Contents();
    if (!stored) Check(after == before, "a failed store changed the file");
    CheckOnlyTheRecordChanged(before, after, key);
    if (player.DamagedAt()) {
        Check(after.compare(0, before.size(), before) == 0, "a store in a damaged file changed its bytes");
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
    // So does the pass over a view of the whole file, mapped or read into
    // memory, and its views still read the same in the work after it.
    for (bool refused : {false, true}) {
        titledb::TRecordFile::SetMappingRefused(refused);
        std::string seen, afterwards;
        std::vector<titledb::TRecordView> views;
        auto texts = [](const titledb::TRecordView& record, std::string& out) {
            for (unsigned slot = 0; slot < record.Key.TrackCount + 2u; ++slot) out.append(1, '\n').append(record.Text(slot));
        };
        manager.ReadAllThen(
            [&](const titledb::TRecordView& record) {
                views.push_back(record);
                texts(record, seen);
            },
            [&] {
                for (const titledb::TRecordView& view : views) texts(view, afterwards);
            });
        titledb::TRecordFile::SetMappingRefused(false);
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

// Reads the input front to back; zeros once it runs out.
struct TInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::size_t Word() { return Byte() | std::size_t{Byte()} << 8; }
    bool Empty() const { return at >= size; }
};

// Records as the player writes them: plausible keys, texts behind which the
// slots are zero, one to eight of them with up to 24 tracks.
std::string WellFormedFile(TInput& in) {
    std::string file;
    const int records = 1 + in.Byte() % 8;
    for (int r = 0; r < records; ++r) {
        const TDiscKey key{0x00010000u + 0x0100u * static_cast<unsigned>(r) + in.Byte() % 60u, std::uint8_t(in.Byte() % 25)};
        file += KeyBytes(key);
        for (unsigned slot = 0; slot < key.TrackCount + 2u; ++slot) {
            std::string text = "R" + std::to_string(r) + " slot " + std::to_string(slot);
            text.resize(titledb::SlotSize, '\0');
            file += text;
        }
    }
    return file;
}

// Damage of every kind the rest of the input asks for, anywhere.
void Damage(std::string& file, TInput& in) {
    for (int step = 0; step < 4 && !in.Empty() && !file.empty(); ++step) {
        const std::uint8_t kind = in.Byte();
        const std::size_t at = in.Word() % file.size();
        const std::uint8_t value = in.Byte();
        switch (kind % 6) {
        case 0: file[at] = static_cast<char>(file[at] ^ (value | 1)); break;
        case 1: file[at] = static_cast<char>(value); break;
        case 2: file.replace(at, std::min<std::size_t>(value, file.size() - at), std::min<std::size_t>(value, file.size() - at), '\0'); break;
        case 3: file.erase(at, std::min<std::size_t>(value % 64 + 1, file.size() - at)); break;
        case 4: file.insert(at, std::string(value % 64 + 1, static_cast<char>(value))); break;
        default: file.resize(at); break;
        }
    }
}

void StoreIntoDamagedFile(const std::uint8_t* data, std::size_t size) {
    TInput in{data, size};
    std::string damaged = WellFormedFile(in);
    Damage(damaged, in);
    // A disc the file cannot hold anywhere, not even out of step: the store
    // must add it, never put it over anything.
    TDiscKey key{0x00003B4Au, std::uint8_t(2 + in.Byte() % 20)};
    while (damaged.find(KeyBytes(key)) != std::string::npos) ++key.DiscLength;
    WriteFile(damaged);

    TTitleDatabase player;
    player.Init();
    player.Open(FuzzFile().c_str());
    Check(!player.Find(key), "a disc that is not in the file was found");
    player.SetSlot(0, "fuzzed title");
    Check(player.Store(), "a store into a damaged file failed");
    const std::string after = Contents();
    Check(after.size() == damaged.size() + titledb::RecordSize(key.TrackCount), "a store did not append one record");
    Check(after.compare(0, damaged.size(), damaged) == 0, "a store lost a byte of the damaged file");
    if (!player.DamagedAt()) {
        TTitleDatabase reader;
        reader.Open(FuzzFile().c_str());
        Check(reader.Find(key), "a store into a file read to its end is not found again");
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
