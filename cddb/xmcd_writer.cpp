#include "cddb/xmcd.h"

#include "base/ansi.h"

namespace cddb {
namespace {

// The comment that tells our files from other programs' files.
constexpr std::string_view OurMark = "# Submitted via: Sorvane";
// Lines stay well under the 256 characters the format allows.
constexpr std::size_t ValuePerLine = 200;

bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The value escaped and in UTF-8, as pieces that must not be split: one
// escape or one character each.
std::vector<std::string> Pieces(std::string_view text, bool utf8) {
    std::vector<std::string> pieces;
    for (char c : text) {
        if (c == '\\') pieces.emplace_back("\\\\");
        else if (c == '\n') pieces.emplace_back("\\n");
        else if (c == '\t') pieces.emplace_back("\\t");
        else if (!utf8) pieces.push_back(base::Utf8FromAnsi(std::string_view(&c, 1)));
        else if (ContinuesCharacter(c) && !pieces.empty()) pieces.back() += c;
        else pieces.emplace_back(1, c);
    }
    return pieces;
}

// KEY=value, continued on further lines with the same key when long.
void WriteValue(std::string& out, std::string_view key, std::string_view value, bool utf8) {
    std::string line;
    for (const std::string& piece : Pieces(value, utf8)) {
        if (line.size() + piece.size() > ValuePerLine) {
            out.append(key).append("=").append(line).append("\n");
            line.clear();
        }
        line += piece;
    }
    out.append(key).append("=").append(line).append("\n");
}

}  // namespace

std::string WriteXmcd(const TToc& toc, const TXmcdNames& names, std::uint32_t revision, std::string_view source,
                      const TXmcdDetails& details) {
    std::string out = "# xmcd\n#\n# Track frame offsets:\n";
    for (std::uint32_t offset : toc.Offsets) out += "#\t" + std::to_string(offset) + "\n";
    out += "#\n# Disc length: " + std::to_string(DiscSeconds(toc)) + " seconds\n#\n";
    out += "# Revision: " + std::to_string(revision) + "\n";
    out.append(OurMark).append(" 0.1\n");
    if (!source.empty()) out.append("# Names from: ").append(source).append("\n");
    out += "#\n";
    WriteValue(out, "DISCID", DiscIdText(DiscId(toc)), false);
    WriteValue(out, "DTITLE", names.Artist + " / " + names.Title, details.Utf8);
    WriteValue(out, "DYEAR", details.Year, false);
    out += "DGENRE=\n";
    for (std::size_t i = 0; i < toc.Offsets.size(); ++i)
        WriteValue(out, "TTITLE" + std::to_string(i), i < names.Tracks.size() ? names.Tracks[i] : std::string(),
                   details.Utf8);
    out += "EXTD=\n";
    for (std::size_t i = 0; i < toc.Offsets.size(); ++i) out += "EXTT" + std::to_string(i) + "=\n";
    out += "PLAYORDER=\n";
    return out;
}

bool WrittenByUs(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (bytes.substr(at, end == std::string_view::npos ? end : end - at).starts_with(OurMark)) return true;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return false;
}

}  // namespace cddb
