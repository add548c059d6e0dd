#include "manager/list_export.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "manager/artist_key.h"

namespace {

// The discs of the listed artists, read in one pass: the text of every disc
// lies in one buffer in file order, and each artist keeps the numbers of its
// discs, so the list can be written artist by artist without a second pass.
class TListedDiscs {
public:
    TListedDiscs(TManagerDatabase& database, const std::vector<std::string>& artists) {
        for (const std::string& artist : artists) discsOf_.try_emplace(manager::ArtistKey(artist));
        database.Rewind();
        std::string key;
        char artist[titledb::SlotSize];
        database.ReadEach([&] {
            artist[0] = '\0';
            database.GetSlot(database.GetTrackCount() + 1u, artist);
            manager::AssignArtistKey(key, artist);
            auto found = discsOf_.find(key);
            if (found != discsOf_.end()) Add(database, found->second);
        });
        starts_.push_back(text_.size());
    }

    void WriteArtist(const std::string& line, TListCounts& counts, const std::function<void(std::string_view)>& write) const {
        const TArtist& artist = discsOf_.at(manager::ArtistKey(line));
        write(line);
        write("\r\n\t");
        for (std::size_t disc : artist.Discs) write(std::string_view(text_).substr(starts_[disc], starts_[disc + 1] - starts_[disc]));
        write("\r\n");
        counts.Discs += static_cast<long>(artist.Discs.size());
        counts.Tracks += artist.Tracks;
    }

private:
    struct TArtist {
        std::vector<std::size_t> Discs;
        long Tracks = 0;
    };

    // A disc: its title, then each track name, each line followed by CR LF
    // and the two TABs of the next line; then the disc's end.
    void Add(TManagerDatabase& database, TArtist& artist) {
        artist.Discs.push_back(starts_.size());
        starts_.push_back(text_.size());
        char text[titledb::SlotSize];
        unsigned n = database.GetTrackCount();
        for (unsigned slot = 0; slot <= n; ++slot) {
            text[0] = '\0';
            database.GetSlot(slot, text);
            text_ += text;
            text_ += "\r\n\t\t";
        }
        text_ += "\r\n\t";
        artist.Tracks += n;
    }

    std::unordered_map<std::string, TArtist> discsOf_;
    std::string text_;
    std::vector<std::size_t> starts_;  // where each disc's text begins; one more at the end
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
