#include "manager/list_export.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <cstring>

#include "manager/artist_key.h"
#include "safefile/safe_write.h"

using titledb::TRecordView;

namespace {

// The discs, gathered in one pass: the text of every disc, as the list
// shows it, lies in one string in file order, and the discs are then sorted
// by their artist's hash, so the list can be written artist by artist
// without a second pass over the file. The pass itself only copies: no
// look-up per disc, whose misses in a table of 20k artists would cost more
// than one sort of 100k numbers afterwards.
class TListedDiscs {
public:
    explicit TListedDiscs(TManagerDatabase& database) {
        // A disc's text takes about as many bytes as its record, its slots
        // cut to their texts and ended by CR LF TAB TAB instead; one disc per
        // record of a dozen tracks or so.
        text_.reserve(static_cast<std::size_t>(database.FileSize()));
        discs_.reserve(static_cast<std::size_t>(database.FileSize() / 512 + 1));
        database.Rewind();
        database.ReadEachInPlace([&](const TRecordView& record) { Add(record); });
        byArtist_.reserve(discs_.size());
        for (std::size_t disc = 0; disc < discs_.size(); ++disc)
            byArtist_.push_back({discs_[disc].ArtistHash, static_cast<std::uint32_t>(disc)});
        // Equal hashes keep file order: the disc's number breaks the tie.
        std::sort(byArtist_.begin(), byArtist_.end());
    }

    // The text of each disc whose artist is line without regard to ASCII
    // case, in file order, with the number of its tracks.
    template <typename Visit>
    void ForEachDisc(const std::string& line, Visit visit) const {
        const std::uint64_t hash = manager::FoldedHash(line);
        for (auto at = std::lower_bound(byArtist_.begin(), byArtist_.end(), std::pair<std::uint64_t, std::uint32_t>{hash, 0});
             at != byArtist_.end() && at->first == hash; ++at) {
            const TDisc& disc = discs_[at->second];
            std::string_view artist = std::string_view(artists_).substr(disc.ArtistStart, disc.ArtistLength);
            if (titledb::EqualsIgnoringAsciiCase(artist, line))
                visit(std::string_view(text_).substr(disc.Start, disc.Length), disc.Tracks);
        }
    }

private:
    struct TDisc {
        std::size_t Start;
        std::uint32_t Length;
        std::uint32_t Tracks;
        std::uint64_t ArtistHash;
        std::size_t ArtistStart;  // in artists_
        std::uint32_t ArtistLength;
    };

    // A disc: its title, then each track name, each line followed by CR LF
    // and the two TABs of the next line; then the disc's end.
    void Add(const TRecordView& record) {
        const unsigned n = record.Key.TrackCount;
        const std::size_t start = text_.size();
        for (unsigned slot = 0; slot <= n; ++slot) {
            text_ += record.Text(slot);
            text_.append("\r\n\t\t", 4);
        }
        text_.append("\r\n\t", 3);
        const std::string_view artist = record.Artist();
        discs_.push_back({start, static_cast<std::uint32_t>(text_.size() - start), n, manager::FoldedHash(artist),
                          artists_.size(), static_cast<std::uint32_t>(artist.size())});
        artists_ += artist;
    }

    std::string text_;
    std::string artists_;                                         // each disc's artist, back to back
    std::vector<TDisc> discs_;                                    // in file order
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byArtist_;  // artist hash and disc number, sorted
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

void WriteArtist(const TListedDiscs& discs, const std::string& line, TListBuffer& out, TListCounts& counts) {
    out.Append(line);
    out.Append("\r\n\t");
    discs.ForEachDisc(line, [&](std::string_view text, unsigned tracks) {
        out.Append(text);
        ++counts.Discs;
        counts.Tracks += tracks;
    });
    out.Append("\r\n");
}

}  // namespace

void WriteListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts,
                   const std::function<void(std::string_view)>& write) {
    const TListedDiscs discs(database);
    TListBuffer out(write);
    counts = {};
    for (const std::string& line : artists) WriteArtist(discs, line, out, counts);
    out.Flush();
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
