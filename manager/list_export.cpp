#include "manager/list_export.h"

#include <cstdio>
#include <unordered_map>

#include "manager/artist_key.h"

using manager::ArtistKey;

namespace {

// The lines of one artist's discs, collected while the file is read once.
struct TArtistDiscs {
    std::string Text;
    long Discs = 0;
    long Tracks = 0;
};

// A disc: its title, then each track name, each line followed by CR LF and
// the two TABs of the next line; then the disc's end.
void AppendDisc(TManagerDatabase& database, TArtistDiscs& discs) {
    char text[titledb::SlotSize] = "";
    unsigned n = database.GetTrackCount();
    for (unsigned slot = 0; slot <= n; ++slot) {
        text[0] = '\0';
        database.GetSlot(slot, text);
        discs.Text += text;
        discs.Text += "\r\n\t\t";
    }
    discs.Text += "\r\n\t";
    ++discs.Discs;
    discs.Tracks += n;
}

}  // namespace

std::string ListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts) {
    // A scan per artist would read the whole file once for every artist;
    // instead each disc goes to the artist line it belongs to as it is read.
    std::unordered_map<std::string, TArtistDiscs> byArtist;
    for (const std::string& artist : artists) byArtist.try_emplace(ArtistKey(artist));

    char artist[titledb::SlotSize];
    database.Rewind();
    while (database.ReadNext()) {
        artist[0] = '\0';
        database.GetSlot(database.GetTrackCount() + 1u, artist);
        auto found = byArtist.find(ArtistKey(artist));
        if (found != byArtist.end()) AppendDisc(database, found->second);
    }

    std::string body;
    counts = {};
    for (const std::string& line : artists) {
        const TArtistDiscs& discs = byArtist.at(ArtistKey(line));
        body += line;
        body += "\r\n\t";
        body += discs.Text;
        body += "\r\n";
        counts.Discs += discs.Discs;
        counts.Tracks += discs.Tracks;
    }
    return body;
}

std::string ListSummary(const TListCounts& counts, const std::string& path) {
    char summary[96];
    std::snprintf(summary, sizeof summary, "%ld CDs and %ld tracks has been listed in\r\n", counts.Discs, counts.Tracks);
    return summary + path;
}

bool WriteListFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}
