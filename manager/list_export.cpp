#include "manager/list_export.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "manager/artist_key.h"
#include "manager/huge_buffer.h"

using titledb::TRecordView;

namespace {

// The discs of the listed artists, gathered in one pass: the text of every
// disc, as the list shows it, lies in one buffer in file order, and each
// artist keeps a chain of its discs through that buffer, so the list can be
// written artist by artist without a second pass over the file.
class TListedDiscs {
public:
    TListedDiscs(TManagerDatabase& database, const std::vector<std::string>& artists)
        : text_(ExpectedText(database.FileSize())), discs_(ExpectedDiscs(database.FileSize()) * sizeof(TDisc)) {
        bool added = false;
        for (const std::string& artist : artists) index_.Add(artist, added);
        artists_.resize(index_.Size());
        database.Rewind();
        database.ReadEachInPlace([&](const TRecordView& record) {
            std::uint32_t number = index_.Find(record.Artist());
            if (number != manager::TArtistIndex::None) Add(record, artists_[number]);
        });
    }

    // The text of each disc listed under line, in file order, with the
    // disc's and its tracks' counts.
    template <typename Visit>
    void ForEachDisc(const std::string& line, Visit visit) const {
        std::uint32_t number = index_.Find(line);
        if (number == manager::TArtistIndex::None) return;
        for (std::uint32_t disc = artists_[number].First; disc != NoDisc; disc = Disc(disc).Next) {
            const TDisc& d = Disc(disc);
            visit(std::string_view(text_.Data() + d.Start, d.Length), d.Tracks);
        }
    }

private:
    static constexpr std::uint32_t NoDisc = UINT32_MAX;

    struct TChain {
        std::uint32_t First = NoDisc;
        std::uint32_t Last = NoDisc;
    };
    struct TDisc {
        std::size_t Start;
        std::uint32_t Length;
        std::uint32_t Next;
        std::uint32_t Tracks;
    };

    // A listed disc's text takes about as many bytes as its record, its
    // slots cut to their texts and ended by CR LF TAB TAB instead.
    static std::size_t ExpectedText(std::uint64_t fileSize) { return static_cast<std::size_t>(fileSize); }
    // Records of a disc with a dozen tracks or so.
    static std::size_t ExpectedDiscs(std::uint64_t fileSize) { return static_cast<std::size_t>(fileSize / 512 + 1); }

    TDisc& Disc(std::uint32_t number) { return reinterpret_cast<TDisc*>(discs_.Data())[number]; }
    const TDisc& Disc(std::uint32_t number) const { return reinterpret_cast<const TDisc*>(discs_.Data())[number]; }

    // A disc: its title, then each track name, each line followed by CR LF
    // and the two TABs of the next line; then the disc's end.
    void Add(const TRecordView& record, TChain& artist) {
        const std::size_t start = text_.Size();
        const unsigned n = record.Key.TrackCount;
        for (unsigned slot = 0; slot <= n; ++slot) {
            std::string_view text = record.Text(slot);
            char* out = text_.Extend(text.size() + 4);
            std::memcpy(out, text.data(), text.size());
            std::memcpy(out + text.size(), "\r\n\t\t", 4);
        }
        std::memcpy(text_.Extend(3), "\r\n\t", 3);
        auto number = static_cast<std::uint32_t>(discs_.Size() / sizeof(TDisc));
        new (discs_.Extend(sizeof(TDisc))) TDisc{start, static_cast<std::uint32_t>(text_.Size() - start), NoDisc, n};
        (artist.Last == NoDisc ? artist.First : Disc(artist.Last).Next) = number;
        artist.Last = number;
    }

    manager::TArtistIndex index_;
    std::vector<TChain> artists_;  // by the index's numbers
    manager::THugeBuffer text_;
    manager::THugeBuffer discs_;   // TDisc after TDisc, numbered from 0
};

// The list on its way out: pieces gather in one small buffer, used again
// and again, and leave in large writes.
class TListBuffer {
public:
    explicit TListBuffer(const std::function<void(std::string_view)>& write) : write_(write), bytes_(new char[Capacity]) {}

    void Append(std::string_view piece) {
        if (piece.size() > Capacity - used_) Flush();
        if (piece.size() > Capacity) {
            write_(piece);
            return;
        }
        std::memcpy(bytes_.get() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }

    void Flush() {
        if (used_ > 0) write_(std::string_view(bytes_.get(), used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t Capacity = 256 * 1024;

    const std::function<void(std::string_view)>& write_;
    std::unique_ptr<char[]> bytes_;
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
    // The body arrives in pieces of a few hundred kilobytes, which the
    // stream hands on to the file without copying them into its own buffer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    bool written = true;
    auto write = [&](std::string_view piece) {
        written = written && std::fwrite(piece.data(), 1, piece.size(), file.get()) == piece.size();
    };
    TListCounts counts;
    WriteListBody(database, artists, counts, write);
    summary = ListSummary(counts, shownPath);
    write(summary);
    return std::fclose(file.release()) == 0 && written;
}
