#include "manager/list_export.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "manager/artist_key.h"
#include "safefile/safe_write.h"

using titledb::TRecordView;

namespace {

// The artist lines by the folded hash of their text, so that each disc of
// the pass finds the line it is listed under with one look-up.
class TArtistLines {
public:
    explicit TArtistLines(const std::vector<std::string>& lines) : lines_(lines) {
        byHash_.reserve(lines.size());
        for (std::size_t line = 0; line < lines.size(); ++line)
            byHash_.emplace(manager::FoldedHash(lines[line]), static_cast<std::uint32_t>(line));
    }

    // Each line whose hash is the artist's: the line itself, and any other
    // spelling of it the list holds.
    template <typename Visit>
    void ForEachLine(std::string_view artist, Visit visit) const {
        auto [at, end] = byHash_.equal_range(manager::FoldedHash(artist));
        for (; at != end; ++at) visit(at->second);
    }

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    const std::vector<std::string>& lines_;
    std::unordered_multimap<std::uint64_t, std::uint32_t> byHash_;  // folded hash to line
};

// Reads one byte of every cache line of a record that is written a few
// discs later, and returns them summed so that the reads are not left out.
// The discs are written in the artists' order, so their records lie
// scattered over the file; read only when written, each would cost a dozen
// waits on memory in a row. Read ahead, the waits overlap with the writing
// of the discs before. (Plain reads keep this standard C++; a compiler's
// prefetch hint saves little more.)
unsigned char ReadAhead(const TRecordView& record) {
    const std::size_t length = titledb::SlotSize * titledb::SlotCount(record.Key.TrackCount);
    unsigned char sum = static_cast<unsigned char>(record.Slots[length - 1]);
    for (std::size_t offset = 0; offset < length; offset += 64) sum += static_cast<unsigned char>(record.Slots[offset]);
    return sum;
}

// The discs, gathered in one pass: where each record lies in the view of
// the file and the line it goes under, then put in the list's order, so
// the list can be written artist by artist without a second pass over the
// file. The texts themselves stay in the file's bytes until they are
// written: a copy of them would be as large as the list, and fresh memory
// costs more than the copy.
class TListedDiscs {
public:
    TListedDiscs(const TArtistLines& lines, std::uint64_t fileSize) : lines_(lines) {
        // One disc per record of a dozen tracks or so.
        discs_.reserve(static_cast<std::size_t>(fileSize / 512 + 1));
    }

    // A disc whose artist no line has is not listed.
    void Add(const TRecordView& record) {
        lines_.ForEachLine(record.Artist(), [&](std::uint32_t line) {
            discs_.push_back({record.Slots, line, record.Key.TrackCount});
        });
    }

    // The discs by line, and under each line in file order: counted per
    // line, then each disc's number put where its line's discs begin. Two
    // walks over the discs instead of a sort.
    void Order() {
        const std::size_t lines = lines_.Lines().size();
        starts_.assign(lines + 1, 0);
        for (const TDisc& disc : discs_) ++starts_[disc.Line + 1];
        for (std::size_t line = 0; line < lines; ++line) starts_[line + 1] += starts_[line];
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        order_.resize(discs_.size());
        for (std::uint32_t disc = 0; disc < discs_.size(); ++disc) order_[next[discs_[disc].Line]++] = disc;
    }

    // Each line, then each disc under it whose artist is the line without
    // regard to ASCII case (not one that only shares its hash), in file
    // order.
    template <typename VisitLine, typename VisitDisc, typename EndLine>
    void ForEach(VisitLine visitLine, VisitDisc visitDisc, EndLine endLine) const {
        constexpr std::size_t Ahead = 4;
        const std::vector<std::string>& lines = lines_.Lines();
        unsigned char readAhead = 0;
        for (std::size_t at = 0; at < Ahead && at < order_.size(); ++at) readAhead += ReadAhead(Record(at));
        for (std::size_t line = 0; line < lines.size(); ++line) {
            visitLine(lines[line]);
            for (std::size_t at = starts_[line]; at < starts_[line + 1]; ++at) {
                if (at + Ahead < order_.size()) readAhead += ReadAhead(Record(at + Ahead));
                const TRecordView record = Record(at);
                if (titledb::EqualsIgnoringAsciiCase(record.Artist(), lines[line])) visitDisc(record);
            }
            endLine();
        }
        volatile unsigned char read = readAhead;
        (void)read;
    }

private:
    // 16 bytes: a disc's entry is the pass's only fresh memory that grows
    // with the file.
    struct TDisc {
        const char* Slots;  // valid while the pass's view of the file is
        std::uint32_t Line;
        std::uint8_t Tracks;
    };

    // The list needs no disc length.
    TRecordView Record(std::size_t at) const {
        const TDisc& disc = discs_[order_[at]];
        return {TDiscKey{0, disc.Tracks}, disc.Slots};
    }

    const TArtistLines& lines_;
    std::vector<TDisc> discs_;           // in file order
    std::vector<std::uint32_t> order_;   // disc numbers in the list's order
    std::vector<std::uint32_t> starts_;  // where each line's discs begin in order_, and the end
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

    // Room for length more bytes (at most a disc's), to be written directly
    // and then handed back with Used.
    char* Room(std::size_t length) {
        if (length > Capacity - used_) Flush();
        return bytes_.data() + used_;
    }
    void Used(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }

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
// and the two TABs of the next line; then the disc's end. A disc's lines
// are a million small pieces in a large list: each text is copied as the
// whole 40 bytes a slot can hold, which takes a fixed few instructions, and
// the line's end is then written over whatever followed the text.
void WriteDisc(const TRecordView& record, TListBuffer& out) {
    constexpr char LineEnd[] = "\r\n\t\t";
    const unsigned lines = record.Key.TrackCount + 1u;
    char* at = out.Room(lines * (titledb::MaxTextLength + 4) + 3);
    for (unsigned slot = 0; slot < lines; ++slot) {
        const std::string_view text = record.Text(slot);
        std::memcpy(at, text.data(), titledb::MaxTextLength);  // within the slot's 41 bytes
        at += text.size();
        std::memcpy(at, LineEnd, 4);
        at += 4;
    }
    std::memcpy(at, LineEnd, 3);
    out.Used(at + 3);
}

}  // namespace

// The texts go from the file's bytes straight into the output buffer, so
// the whole body is written while the pass's view lasts, under its lock:
// the player's stores wait the fraction of a second that takes.
void WriteListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts,
                   const std::function<void(std::string_view)>& write) {
    const TArtistLines lines(artists);
    TListedDiscs discs(lines, database.FileSize());
    TListBuffer out(write);
    counts = {};
    database.ReadAllThen([&](const TRecordView& record) { discs.Add(record); },
                         [&] {
                             discs.Order();
                             discs.ForEach(
                                 [&](const std::string& line) {
                                     out.Append(line);
                                     out.Append("\r\n\t");
                                 },
                                 [&](const TRecordView& record) {
                                     WriteDisc(record, out);
                                     ++counts.Discs;
                                     counts.Tracks += record.Key.TrackCount;
                                 },
                                 [&] { out.Append("\r\n"); });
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
