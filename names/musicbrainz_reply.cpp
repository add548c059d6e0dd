#include "names/musicbrainz_reply.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "names/closest_ansi.h"

namespace names {
namespace {

using nlohmann::json;

std::string Text(const json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const json& Array(const json& object, const char* key) {
    static const json empty = json::array();
    if (!object.is_object()) return empty;
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

// "Artist A & Artist B": each credited name followed by its join phrase.
std::string CreditedArtist(const json& release) {
    std::string artist;
    for (const json& credit : Array(release, "artist-credit")) artist += Text(credit, "name") + Text(credit, "joinphrase");
    return artist;
}

bool CarriesDisc(const json& medium, const std::string& discId) {
    const json& discs = Array(medium, "discs");
    return std::any_of(discs.begin(), discs.end(), [&](const json& disc) { return Text(disc, "id") == discId; });
}

// The medium this disc is: the one listing its id, else the first with as
// many tracks (a reply that leaves out the discs of each medium).
const json* DiscMedium(const json& release, const std::string& discId, std::size_t trackCount) {
    const json& media = Array(release, "media");
    for (const json& medium : media)
        if (CarriesDisc(medium, discId)) return &medium;
    for (const json& medium : media)
        if (Array(medium, "tracks").size() == trackCount) return &medium;
    return nullptr;
}

// A name is one line: a control character becomes a space. The parser
// has checked that the text is UTF-8.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

// "cover-art-archive": {"front": true, ...}
bool HasFront(const json& release) {
    if (!release.is_object()) return false;
    auto archive = release.find("cover-art-archive");
    if (archive == release.end() || !archive->is_object()) return false;
    auto front = archive->find("front");
    return front != archive->end() && front->is_boolean() && front->get<bool>();
}

TCandidate ReadRelease(const json& release, const json& medium) {
    TCandidate answer;
    answer.Source = TSource::MusicBrainz;
    answer.KeptDetails.Utf8 = true;
    answer.Kept.Artist = OneLine(CreditedArtist(release));
    answer.Kept.Title = OneLine(Text(release, "title"));
    answer.Artist = ClosestAnsi(answer.Kept.Artist);
    answer.Title = ClosestAnsi(answer.Kept.Title);
    std::string date = Text(release, "date");
    if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        answer.Year = date.substr(0, 4);
    answer.KeptDetails.Year = answer.Year;
    answer.Where = ClosestAnsi(Text(release, "country"));
    answer.ReleaseId = Text(release, "id");
    answer.HasFrontCover = HasFront(release);
    for (const json& track : Array(medium, "tracks")) {
        std::string title = Text(track, "title");
        // Older replies give only the recording's title.
        if (title.empty() && track.is_object() && track.contains("recording")) title = Text(track["recording"], "title");
        answer.Kept.Tracks.push_back(OneLine(title));
        answer.Tracks.push_back(ClosestAnsi(title));
    }
    return answer;
}

// The JSON parser descends once per bracket: a reply nested deeper than any
// real one is refused before it can exhaust the thread's stack.
bool NestedTooDeep(std::string_view body) {
    constexpr int MaxDepth = 32;
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : body) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::vector<TCandidate> ReadMusicBrainzReply(std::string_view body, const std::string& discId, std::size_t trackCount) {
    if (NestedTooDeep(body)) return {};
    json reply = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    std::vector<TCandidate> official, others;
    for (const json& release : Array(reply, "releases")) {
        const json* medium = DiscMedium(release, discId, trackCount);
        if (!medium) continue;
        TCandidate answer = ReadRelease(release, *medium);
        // A medium may list a data track the drive's table of contents
        // leaves out: the fields follow the disc's own tracks.
        answer.Tracks.resize(trackCount);
        answer.Kept.Tracks.resize(trackCount);
        (Text(release, "status") == "Official" ? official : others).push_back(std::move(answer));
    }
    official.insert(official.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return official;
}

}  // namespace names
