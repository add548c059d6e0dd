#include "manager/list_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "manager/artist_key.h"
#include "safefile/safe_write.h"

using titledb::TRecordView;

namespace {

// The discs, gathered in one pass: where each record lies in the view of
// the file and its artist's hash, sorted by that hash, so the list can be
// written artist by artist without a second pass over the file. The texts
// themselves stay in the file's bytes until they are written: a copy of
// them would be as large as the list. The pass only notes: no look-up per
// disc, whose misses in a table of 20k artists would cost more than one
// sort of 100k entries afterwards.
class TListedDiscs {
public:
    explicit TListedDiscs(std::uint64_t fileSize) {
        // One disc per record of a dozen tracks or so.
        discs_.reserve(static_cast<std::size_t>(fileSize / 512 + 1));
    }

    void Add(const TRecordView& record) { discs_.push_back({manager::FoldedHash(record.Artist()), record}); }

    // Equal hashes keep file order: records later in the file lie further
    // into the view.
    void Sort() {
        std::sort(discs_.begin(), discs_.end(), [](const TDisc& a, const TDisc& b) {
            return a.ArtistHash != b.ArtistHash ? a.ArtistHash < b.ArtistHash
                                                : std::less<const char*>()(a.Record.Slots, b.Record.Slots);
        });
    }

    // Each disc whose artist is line without regard to ASCII case, in file
    // order.
    template <typename Visit>
    void ForEachDisc(const std::string& line, Visit visit) const {
        const std::uint64_t hash = manager::FoldedHash(line);
        auto at = std::lower_bound(discs_.begin(), discs_.end(), hash,
                                   [](const TDisc& disc, std::uint64_t wanted) { return disc.ArtistHash < wanted; });
        for (; at != discs_.end() && at->ArtistHash == hash; ++at)
            if (titledb::EqualsIgnoringAsciiCase(at->Record.Artist(), line)) visit(at->Record);
    }

private:
    struct TDisc {
        std::uint64_t ArtistHash;
        TRecordView Record;  // valid while the pass's view of the file is
    };

    std::vector<TDisc> discs_;  // in file order until sorted
};

// The list on its way out: pieces gather in one small buffer, used again
// and again, and leave in large writes.
class TListBuffer {
public:
    explicit TListBuffer(const std::function<void(std::string_view)>& write) : write_(write), bytes_(Capacity) {}

    void Append(std::string_view piece) {
        if (piece.size() > Capacity - used_) Flush();
        if (piece.size() > Capacity) {
            write_(piece);
            return;
        }
        std::memcpy(bytes_.data() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }

    void Flush() {
        if (used_ > 0) write_(std::string_view(bytes_.data(), used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t Capacity = 256 * 1024;

    const std::function<void(std::string_view)>& write_;
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

// A disc: its title, then each track name, each line followed by CR LF
// and the two TABs of the next line; then the disc's end.
void WriteDisc(const TRecordView& record, TListBuffer& out) {
    const unsigned n = record.Key.TrackCount;
    for (unsigned slot = 0; slot <= n; ++slot) {
        out.Append(record.Text(slot));
        out.Append("\r\n\t\t");
    }
    out.Append("\r\n\t");
}

void WriteArtist(const TListedDiscs& discs, const std::string& line, TListBuffer& out, TListCounts& counts) {
    out.Append(line);
    out.Append("\r\n\t");
    discs.ForEachDisc(line, [&](const TRecordView& record) {
        WriteDisc(record, out);
        ++counts.Discs;
        counts.Tracks += record.Key.TrackCount;
    });
    out.Append("\r\n");
}

}  // namespace

// The texts go from the file's bytes straight into the output buffer, so
// the whole body is written while the pass's view lasts, under its lock:
// the player's stores wait the few tenths of a second that takes.
void WriteListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts,
                   const std::function<void(std::string_view)>& write) {
    TListedDiscs discs(database.FileSize());
    TListBuffer out(write);
    counts = {};
    database.ReadAllThen([&](const TRecordView& record) { discs.Add(record); },
                         [&] {
                             discs.Sort();
                             for (const std::string& line : artists) WriteArtist(discs, line, out, counts);
                             out.Flush();
                         });
}

std::string ListSummary(const TListCounts& counts, const std::string& path) {
    char summary[96];
    std::snprintf(summary, sizeof summary, "%ld CDs and %ld tracks has been listed in\r\n", counts.Discs, counts.Tracks);
    return summary + path;
}

bool WriteListFile(TManagerDatabase& database, const std::vector<std::string>& artists, const std::string& path,
                   const std::string& shownPath, std::string& summary) {
    // The list goes to a new file beside the chosen name and replaces it
    // whole: the folder may be shared, and a link or FIFO someone put under
    // the name is neither written through nor waited on. The body arrives in
    // pieces of a few hundred kilobytes, written as they come.
    safefile::FileReplacer file;
    if (!file.Open(path, {safefile::Links::Refuse, 0666})) return false;
    auto write = [&](std::string_view piece) { file.Write(piece); };
    TListCounts counts;
    WriteListBody(database, artists, counts, write);
    summary = ListSummary(counts, shownPath);
    write(summary);
    return file.Commit();
}
