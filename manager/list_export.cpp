#include "manager/list_export.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "manager/artist_key.h"
#include "safefile/safe_write.h"

using titledb::TRecordView;

namespace {

// The discs of the listed artists, gathered in one pass: the text of every
// disc, as the list shows it, lies in one string in file order, and the
// discs are then grouped by artist, so the list can be written artist by
// artist without a second pass over the file. The grouping waits until the
// pass is over, so that the pass itself makes one look-up per disc.
class TListedDiscs {
public:
    TListedDiscs(TManagerDatabase& database, const std::vector<std::string>& artists) {
        bool added = false;
        for (const std::string& artist : artists) index_.Add(artist, added);
        // A listed disc's text takes about as many bytes as its record, its
        // slots cut to their texts and ended by CR LF TAB TAB instead; one
        // disc per record of a dozen tracks or so.
        text_.reserve(static_cast<std::size_t>(database.FileSize()));
        discs_.reserve(static_cast<std::size_t>(database.FileSize() / 512 + 1));
        database.Rewind();
        database.ReadEachInPlace([&](const TRecordView& record) {
            std::uint32_t number = index_.Find(record.Artist());
            if (number != manager::TArtistIndex::None) Add(record, number);
        });
        GroupByArtist();
    }

    // The text of each disc listed under line, in file order, with the
    // number of its tracks.
    template <typename Visit>
    void ForEachDisc(const std::string& line, Visit visit) const {
        std::uint32_t number = index_.Find(line);
        if (number == manager::TArtistIndex::None) return;
        for (std::uint32_t at = firsts_[number]; at < firsts_[number + 1]; ++at) {
            const TDisc& disc = discs_[byArtist_[at]];
            visit(std::string_view(text_).substr(disc.Start, disc.Length), disc.Tracks);
        }
    }

private:
    struct TDisc {
        std::size_t Start;
        std::uint32_t Length;
        std::uint32_t Artist;  // the index's number
        std::uint32_t Tracks;
    };

    // A disc: its title, then each track name, each line followed by CR LF
    // and the two TABs of the next line; then the disc's end.
    void Add(const TRecordView& record, std::uint32_t artist) {
        const unsigned n = record.Key.TrackCount;
        const std::size_t start = text_.size();
        for (unsigned slot = 0; slot <= n; ++slot) {
            text_ += record.Text(slot);
            text_.append("\r\n\t\t", 4);
        }
        text_.append("\r\n\t", 3);
        discs_.push_back({start, static_cast<std::uint32_t>(text_.size() - start), artist, n});
    }

    // A counting sort of the disc numbers by artist; it keeps file order
    // within each artist.
    void GroupByArtist() {
        firsts_.assign(index_.Size() + 1, 0);
        for (const TDisc& disc : discs_) ++firsts_[disc.Artist + 1];
        for (std::size_t artist = 1; artist < firsts_.size(); ++artist) firsts_[artist] += firsts_[artist - 1];
        std::vector<std::uint32_t> next(firsts_.begin(), firsts_.end() - 1);
        byArtist_.resize(discs_.size());
        for (std::size_t disc = 0; disc < discs_.size(); ++disc)
            byArtist_[next[discs_[disc].Artist]++] = static_cast<std::uint32_t>(disc);
    }

    manager::TArtistIndex index_;
    std::string text_;
    std::vector<TDisc> discs_;              // in file order
    std::vector<std::uint32_t> firsts_;     // by artist: where its discs begin in byArtist_; one more at the end
    std::vector<std::uint32_t> byArtist_;   // the discs' numbers, grouped by artist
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
    const TListedDiscs discs(database, artists);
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
