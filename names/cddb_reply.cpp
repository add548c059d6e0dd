#include "names/cddb_reply.h"

#include <algorithm>
#include <cctype>

#include "cddb/xmcd.h"
#include "names/closest_ansi.h"

namespace names {
namespace {

std::vector<std::string_view> Lines(std::string_view body) {
    std::vector<std::string_view> lines;
    while (!body.empty()) {
        std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    }
    return lines;
}

int Code(std::string_view line) {
    if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    if (line.size() > 3 && line[3] != ' ') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

std::string_view NextWord(std::string_view& text) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    return word;
}

bool IsDiscId(std::string_view id) {
    return id.size() == 8 && std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A category names a folder on the server and goes back into the next
// request: letters only, as the protocol's eleven categories are.
bool IsCategory(std::string_view category) {
    return !category.empty() && category.size() <= 32 &&
           std::all_of(category.begin(), category.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "categ discid Artist / Title"
std::optional<TCddbMatch> ReadMatch(std::string_view line) {
    std::string_view category = NextWord(line);
    std::string_view id = NextWord(line);
    if (!IsCategory(category) || !IsDiscId(id)) return std::nullopt;
    return TCddbMatch{std::string(category), std::string(id), ClosestAnsi(line)};
}

// The value of the first "KEY=" line, continuation lines left aside.
std::string FirstValue(const std::vector<std::string_view>& lines, std::string_view key) {
    for (std::string_view line : lines)
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
    return {};
}

}  // namespace

std::vector<TCddbMatch> ReadCddbQueryReply(std::string_view body) {
    std::vector<std::string_view> lines = Lines(body);
    if (lines.empty()) return {};
    int code = Code(lines[0]);
    std::vector<TCddbMatch> matches;
    if (code == 200) {
        if (auto match = ReadMatch(lines[0].substr(std::min<std::size_t>(4, lines[0].size())))) matches.push_back(*match);
    } else if (code == 210 || code == 211) {
        for (std::size_t i = 1; i < lines.size() && lines[i] != "."; ++i)
            if (auto match = ReadMatch(lines[i])) matches.push_back(*match);
    }
    return matches;
}

std::optional<TCandidate> ReadCddbReadReply(std::string_view body, const std::string& category) {
    std::vector<std::string_view> lines = Lines(body);
    if (lines.empty() || Code(lines[0]) != 210) return std::nullopt;
    // The entry in the code page line by line, with the closest letters
    // where the code page lacks one; the xmcd reader takes it from there.
    std::string entry;
    std::vector<std::string_view> entryLines;
    for (std::size_t i = 1; i < lines.size() && lines[i] != "."; ++i) {
        entryLines.push_back(lines[i]);
        entry += ClosestAnsi(lines[i]);
        entry += '\n';
    }
    cddb::TXmcdFile file = cddb::ReadXmcd(entry);
    if (file.Names.Artist.empty() && file.Names.Title.empty()) return std::nullopt;
    TCandidate answer;
    answer.Source = TSource::Cddb;
    answer.Artist = file.Names.Artist;
    answer.Title = file.Names.Title;
    answer.Tracks = file.Names.Tracks;
    std::string year = FirstValue(entryLines, "DYEAR");
    if (year.size() == 4 && std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; }))
        answer.Year = year;
    answer.Where = category;
    answer.Kept = file.Names;
    answer.KeptDetails.Year = answer.Year;
    return answer;
}

}  // namespace names
