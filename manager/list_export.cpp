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

// The artist lines by the folded hash of their text. Lines that share a
// hash (spellings of one artist, or the rare true collision) form one group,
// named by its first line: a disc is filed under its group, and each line of
// the group then lists the discs of the group whose artist it is.
class TArtistLines {
public:
    static constexpr std::uint32_t NoGroup = UINT32_MAX;

    explicit TArtistLines(const std::vector<std::string>& lines) : lines_(lines), groupOf_(lines.size()) {
        firstByHash_.reserve(lines.size());
        for (std::uint32_t line = 0; line < lines.size(); ++line)
            groupOf_[line] = firstByHash_.try_emplace(ArtistHash(lines[line]), line).first->second;
    }

    // 32 bits keep a disc's entry small; a hash two artists share costs a
    // comparison, not a wrong line.
    static std::uint32_t ArtistHash(std::string_view artist) {
        return static_cast<std::uint32_t>(manager::FoldedHash(artist));
    }

    // The group of the lines an artist's hash may stand for, or NoGroup
    // when no line has it.
    std::uint32_t GroupOf(std::uint32_t artistHash) const {
        auto found = firstByHash_.find(artistHash);
        return found == firstByHash_.end() ? NoGroup : found->second;
    }
    std::uint32_t GroupOfLine(std::size_t line) const { return groupOf_[line]; }

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    const std::vector<std::string>& lines_;
    std::unordered_map<std::uint32_t, std::uint32_t> firstByHash_;  // artist hash to its group's first line
    std::vector<std::uint32_t> groupOf_;                            // each line's group
};

// Asks for every cache line of some bytes needed a little later: the
// fetches overlap with the work before. (A hint: where the compiler has
// none, the list is only slower.) Always inlined: a call that only asks for
// memory looks to the optimizer like a call without effect, and is dropped.
[[gnu::always_inline]] inline void FetchAhead(const void* bytes, std::size_t length) {
#if defined(__GNUC__)
    const char* at = static_cast<const char*>(bytes);
    for (std::size_t offset = 0; offset < length; offset += 64) __builtin_prefetch(at + offset);
    __builtin_prefetch(at + length - 1);
#else
    (void)bytes;
    (void)length;
#endif
}

// The discs, gathered in one pass: where each record lies in the view of
// the file and its artist's hash; then filed under their groups and put in
// the list's order, so the list can be written artist by artist without a
// second pass over the file. The texts themselves stay in the file's bytes
// until they are written: a copy of them would be as large as the list, and
// fresh memory costs more than the copy.
class TListedDiscs {
public:
    TListedDiscs(const TArtistLines& lines, std::uint64_t fileSize) : lines_(lines) {
        // One disc per record of a dozen tracks or so.
        discs_.reserve(static_cast<std::size_t>(fileSize / 512 + 1));
    }

    // Only the hash during the pass: the pass faults in the file's pages,
    // and the faults leave the caches cold for the lines' table, so the
    // look-ups come afterwards, in one run over the discs.
    void Add(const TRecordView& record) {
        discs_.push_back({record.Slots, TArtistLines::ArtistHash(record.Artist()), record.Key.TrackCount});
    }

    // Each disc's group, then the discs by group and under each group in
    // file order: counted per group, then each disc's number put where its
    // group's discs begin. Two walks over the discs instead of a sort. A
    // disc whose artist no line has is left out.
    void Order() {
        const std::size_t lines = lines_.Lines().size();
        starts_.assign(lines + 1, 0);
        for (TDisc& disc : discs_) {
            disc.Group = lines_.GroupOf(disc.Group);
            if (disc.Group != TArtistLines::NoGroup) ++starts_[disc.Group + 1];
        }
        for (std::size_t line = 0; line < lines; ++line) starts_[line + 1] += starts_[line];
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        order_.resize(starts_[lines]);
        for (std::uint32_t disc = 0; disc < discs_.size(); ++disc)
            if (discs_[disc].Group != TArtistLines::NoGroup) order_[next[discs_[disc].Group]++] = disc;
    }

    // Each line, then each disc of its group whose artist is the line
    // without regard to ASCII case (not one that only shares its hash), in
    // file order. The records lie scattered over the file: fetched only when
    // written, each would cost a dozen waits on memory in a row, so the
    // records a few discs on in the order are asked for ahead.
    template <typename VisitLine, typename VisitDisc, typename EndLine>
    void ForEach(VisitLine visitLine, VisitDisc visitDisc, EndLine endLine) const {
        const std::vector<std::string>& lines = lines_.Lines();
        for (std::size_t at = 0; at < Ahead; ++at) FetchRecord(at);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            visitLine(lines[line]);
            const std::uint32_t group = lines_.GroupOfLine(line);
            for (std::size_t at = starts_[group]; at < starts_[group + 1]; ++at) {
                FetchRecord(at + Ahead);
                const TRecordView record = Record(at);
                if (titledb::EqualsIgnoringAsciiCase(record.Artist(), lines[line])) visitDisc(record);
            }
            endLine();
        }
    }

private:
    // 16 bytes: a disc's entry is the pass's only fresh memory that grows
    // with the file.
    struct TDisc {
        const char* Slots;    // valid while the pass's view of the file is
        std::uint32_t Group;  // the artist's hash, until Order files the disc
        std::uint8_t Tracks;
    };

    // How far ahead of the disc written its record is asked for, and its
    // entry twice as far.
    static constexpr std::size_t Ahead = 8;

    [[gnu::always_inline]] void FetchRecord(std::size_t at) const {
        if (at + Ahead < order_.size()) FetchAhead(&discs_[order_[at + Ahead]], sizeof(TDisc));
        if (at >= order_.size()) return;
        const TDisc& disc = discs_[order_[at]];
        FetchAhead(disc.Slots, titledb::SlotSize * titledb::SlotCount(disc.Tracks));
    }

    // The list needs no disc length.
    TRecordView Record(std::size_t at) const {
        const TDisc& disc = discs_[order_[at]];
        return {TDiscKey{0, disc.Tracks}, disc.Slots};
    }

    const TArtistLines& lines_;
    std::vector<TDisc> discs_;           // in file order
    std::vector<std::uint32_t> order_;   // disc numbers in the list's order
    std::vector<std::uint32_t> starts_;  // where each group's discs begin in order_, and the end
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
                   const std::string& shownPath, std::string& summary, const safefile::ReplacerSeams& seams) {
    // The list goes to a new file beside the chosen name and replaces it
    // whole: the folder may be shared, and a link or FIFO someone put under
    // the name is neither written through nor waited on. The body arrives in
    // pieces of a few hundred kilobytes, written as they come.
    safefile::FileReplacer file;
    if (!file.Open(path, {safefile::Links::Refuse, 0666, seams})) return false;
    auto write = [&](std::string_view piece) { file.Write(piece); };
    TListCounts counts;
    WriteListBody(database, artists, counts, write);
    summary = ListSummary(counts, shownPath);
    write(summary);
    return file.Commit();
}
