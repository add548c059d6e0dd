#include "cddb/xmcd.h"

#include <charconv>
#include <map>
#include <optional>

#include "base/ansi.h"

namespace cddb {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The comment lines that carry the table of contents: the offsets follow
// "# Track frame offsets:" one a line, until a comment that is no number.
class TCommentReader {
public:
    explicit TCommentReader(TXmcdFile& file) : File(file) {}

    void Read(std::string_view comment) {
        comment = Trim(comment);
        if (InOffsets) {
            auto offset = ParseNumber<std::uint32_t>(comment);
            if (offset && File.Offsets.size() <= MaxTracks) {
                File.Offsets.push_back(*offset);  // one more than a disc holds marks a list no disc has
                return;
            }
            InOffsets = offset.has_value();
            if (InOffsets) return;
        }
        if (comment.starts_with("Track frame offsets:")) InOffsets = true;
        constexpr std::string_view Length = "Disc length:";
        if (comment.starts_with(Length))
            File.DiscSeconds = ParseNumber<std::uint32_t>(Trim(comment.substr(Length.size()))).value_or(0);
        constexpr std::string_view Revision = "Revision:";
        if (comment.starts_with(Revision))
            File.Revision = ParseNumber<std::uint32_t>(Trim(comment.substr(Revision.size()))).value_or(0);
    }

    void EndOfComments() { InOffsets = false; }

private:
    TXmcdFile& File;
    bool InOffsets = false;
};

// Values of the keys we use, continuation lines appended in order.
struct TRawValues {
    std::string DiscIds, DiscTitle;
    std::map<std::size_t, std::string> Tracks;  // by TTITLE number

    void Add(std::string_view key, std::string_view value) {
        std::string* target = Target(key);
        if (!target) return;
        std::size_t room = MaxValueLength - std::min(MaxValueLength, target->size());
        target->append(value.substr(0, room));
    }

    std::string* Target(std::string_view key) {
        if (key == "DISCID") return &DiscIds;
        if (key == "DTITLE") return &DiscTitle;
        constexpr std::string_view Track = "TTITLE";
        if (!key.starts_with(Track)) return nullptr;
        auto number = ParseNumber<std::size_t>(key.substr(Track.size()));
        if (!number || *number >= MaxTracks || std::to_string(*number) != key.substr(Track.size())) return nullptr;
        return &Tracks[*number];
    }
};

void ReadDiscIds(std::string_view text, TXmcdFile& file) {
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view part = Trim(text.substr(0, comma));
        if (part.size() == 8)
            if (auto id = ParseNumber<std::uint32_t>(part, 16)) file.DiscIds.push_back(*id);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
}

void SplitDiscTitle(const std::string& title, TXmcdNames& names) {
    std::size_t slash = title.find(" / ");
    if (slash == std::string::npos) {
        names.Artist = names.Title = title;
        return;
    }
    names.Artist = title.substr(0, slash);
    names.Title = title.substr(slash + 3);
}

void TakeValues(const TRawValues& raw, TXmcdFile& file) {
    ReadDiscIds(raw.DiscIds, file);
    SplitDiscTitle(Unescape(raw.DiscTitle), file.Names);
    // A name for every track the offsets list; without offsets, up to the
    // last track named.
    std::size_t count = raw.Tracks.empty() ? 0 : raw.Tracks.rbegin()->first + 1;
    if (!file.Offsets.empty()) count = std::min(file.Offsets.size(), MaxTracks);
    file.Names.Tracks.assign(count, {});
    for (const auto& [number, value] : raw.Tracks)
        if (number < count) file.Names.Tracks[number] = Unescape(value);
}

}  // namespace

TXmcdFile ReadXmcd(std::string_view bytes) {
    bytes = bytes.substr(0, MaxFileSize);
    std::optional<std::string> converted = base::AnsiFromUtf8(bytes);
    std::string_view text = converted ? std::string_view(*converted) : bytes;

    TXmcdFile file;
    TCommentReader comments(file);
    TRawValues raw;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() > MaxLineLength) continue;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with('#')) {
            comments.Read(line.substr(1));
            continue;
        }
        comments.EndOfComments();
        std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) raw.Add(Trim(line.substr(0, equals)), line.substr(equals + 1));
    }
    TakeValues(raw, file);
    return file;
}

}  // namespace cddb
