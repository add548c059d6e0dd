#include "manager/list_export.h"

#include <cstdio>
#include <cstdint>
#include <memory>

#include "manager/artist_key.h"

namespace {

// The discs of the listed artists, read in one pass: the text of every disc
// lies in one buffer in file order, and each artist keeps a chain of its
// discs through that buffer, so the list can be written artist by artist
// without a second pass and without a container per artist.
class TListedDiscs {
public:
    TListedDiscs(TManagerDatabase& database, const std::vector<std::string>& artists) {
        bool added = false;
        for (const std::string& artist : artists) index_.Add(artist, added);
        artists_.resize(index_.Size());
        // Room for about as much text as the file holds, taken at once: a
        // buffer doubled step by step copies its text again at each step and
        // touches twice the fresh pages.
        text_.reserve(static_cast<std::size_t>(database.FileSize()));
        database.Rewind();
        char artist[titledb::SlotSize];
        database.ReadEach([&] {
            artist[0] = '\0';
            database.GetSlot(database.GetTrackCount() + 1u, artist);
            std::uint32_t number = index_.Find(artist);
            if (number != manager::TArtistIndex::None) Add(database, artists_[number]);
        });
        starts_.push_back(text_.size());
    }

    void WriteArtist(const std::string& line, TListCounts& counts, const std::function<void(std::string_view)>& write) const {
        const TArtist& artist = artists_[index_.Find(line)];
        write(line);
        write("\r\n\t");
        for (std::uint32_t disc = artist.First; disc != NoDisc; disc = next_[disc])
            write(std::string_view(text_).substr(starts_[disc], starts_[disc + 1] - starts_[disc]));
        write("\r\n");
        counts.Discs += artist.Discs;
        counts.Tracks += artist.Tracks;
    }

private:
    static constexpr std::uint32_t NoDisc = UINT32_MAX;

    struct TArtist {
        std::uint32_t First = NoDisc;
        std::uint32_t Last = NoDisc;
        long Discs = 0;
        long Tracks = 0;
    };

    // A disc: its title, then each track name, each line followed by CR LF
    // and the two TABs of the next line; then the disc's end.
    void Add(TManagerDatabase& database, TArtist& artist) {
        auto disc = static_cast<std::uint32_t>(next_.size());
        next_.push_back(NoDisc);
        (artist.Last == NoDisc ? artist.First : next_[artist.Last]) = disc;
        artist.Last = disc;
        starts_.push_back(text_.size());
        char text[titledb::SlotSize];
        unsigned n = database.GetTrackCount();
        for (unsigned slot = 0; slot <= n; ++slot) {
            text[0] = '\0';
            database.GetSlot(slot, text);
            text_.append(text).append("\r\n\t\t", 4);
        }
        text_.append("\r\n\t", 3);
        ++artist.Discs;
        artist.Tracks += n;
    }

    manager::TArtistIndex index_;
    std::vector<TArtist> artists_;      // by the index's numbers
    std::string text_;
    std::vector<std::size_t> starts_;   // where each disc's text begins; one more at the end
    std::vector<std::uint32_t> next_;   // each disc's successor by the same artist
};

}  // namespace

void WriteListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts,
                   const std::function<void(std::string_view)>& write) {
    TListedDiscs discs(database, artists);
    counts = {};
    for (const std::string& line : artists) discs.WriteArtist(line, counts, write);
}

std::string ListSummary(const TListCounts& counts, const std::string& path) {
    char summary[96];
    std::snprintf(summary, sizeof summary, "%ld CDs and %ld tracks has been listed in\r\n", counts.Discs, counts.Tracks);
    return summary + path;
}

bool WriteListFile(TManagerDatabase& database, const std::vector<std::string>& artists, const std::string& path,
                   const std::string& shownPath, std::string& summary) {
    // A list runs to tens of megabytes: written through the stream's usual
    // few kilobytes, it would cost thousands of system calls.
    constexpr std::size_t StreamBufferSize = 1 << 20;
    std::unique_ptr<char[]> streamBuffer(new char[StreamBufferSize]);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    std::setvbuf(file.get(), streamBuffer.get(), _IOFBF, StreamBufferSize);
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
