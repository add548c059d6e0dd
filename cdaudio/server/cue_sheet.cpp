/*
 * Turns the text of a cue sheet into a CueSheet, or into a CueError naming the line at fault. Each
 * line is split into tokens, and its first token picks the method that checks the rest and adds to
 * the sheet built so far. Order matters: a TRACK needs a FILE before it, and an INDEX or gap
 * belongs to the latest TRACK. A method that refuses a line records the error and returns false,
 * which ends the parse at once. The finished sheet holds its own strings, so it may outlive the
 * text.
 */
#include "cdaudio/server/cue_sheet.h"

#include <strings.h>

#include <optional>

#include "cdaudio/engine/toc.h"

namespace cdaudio {
namespace {

// The text is a view into the sheet's text, valid only while the caller keeps that alive. The
// offsets let Span recover the spacing between words.
struct Token {
    std::string_view text;  // without quotes
    size_t begin = 0, end = 0;  // in the line, quotes included
};

// A quote opens a quoted token only where a token starts; inside an unquoted word it is an
// ordinary character. A quoted token may be empty, an unquoted one never is.
std::vector<Token> Split(std::string_view line) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        Token token;
        token.begin = at;
        if (line[at] == '"') {
            // An unclosed quote runs to the end of the line, as tools read it.
            size_t close = line.find('"', at + 1);
            size_t stop = close == std::string_view::npos ? line.size() : close;
            token.text = line.substr(at + 1, stop - at - 1);
            // After a closing quote scanning resumes right behind it, so "a"b gives two tokens
            // even without a space.
            at = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            size_t stop = line.find_first_of(" \t", at);
            if (stop == std::string_view::npos) stop = line.size();
            token.text = line.substr(at, stop - at);
            at = stop;
        }
        token.end = at;
        tokens.push_back(token);
    }
    return tokens;
}

// The lengths are compared first: otherwise a word longer than the keyword would match by its
// beginning, and a shorter one, which has no terminating null, could be read past its end.
bool Is(std::string_view word, const char* keyword) {
    size_t length = std::char_traits<char>::length(keyword);
    return word.size() == length && strncasecmp(word.data(), keyword, length) == 0;
}

// The text of tokens [first, last): one quoted token as it stands, or
// unquoted words with the spaces between them, as some tools write names.
std::string_view Span(std::string_view line, const std::vector<Token>& tokens, size_t first, size_t last) {
    if (first >= last) return {};
    if (last - first == 1) return tokens[first].text;
    return line.substr(tokens[first].begin, tokens[last - 1].end - tokens[first].begin);
}

// Takes plain digits only, no sign or space. The limit of three digits keeps the sum from
// overflowing, and also refuses padding such as 0001.
std::optional<uint32_t> Number(std::string_view text, uint32_t max) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// mm:ss:ff, minutes up to 999.
std::optional<uint32_t> Time(std::string_view text) {
    size_t first = text.find(':');
    // A missing first colon is passed on as a missing second one, so the single test below covers
    // both.
    size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto minutes = Number(text.substr(0, first), 999);
    auto seconds = Number(text.substr(first + 1, second - first - 1), 59);
    // A third colon lands in this part and fails there, as it is not a digit.
    auto frames = Number(text.substr(second + 1), kFramesPerSecond - 1);
    if (!minutes || !seconds || !frames) return std::nullopt;
    // At the CD's 75 sectors a second, 00:02:00 gives 150. The largest time, 999:59:74, gives
    // 4499999, well within 32 bits.
    return *minutes * kFramesPerMinute + *seconds * kFramesPerSecond + *frames;
}

struct TrackMode {
    const char* name;
    bool audio;
    uint32_t sectorBytes;
};

constexpr TrackMode kTrackModes[] = {
    {"AUDIO", true, 2352},       {"CDG", true, 2448},         {"MODE1/2048", false, 2048},
    {"MODE1/2352", false, 2352}, {"MODE2/2048", false, 2048}, {"MODE2/2324", false, 2324},
    {"MODE2/2336", false, 2336}, {"MODE2/2352", false, 2352}, {"CDI/2336", false, 2336},
    {"CDI/2352", false, 2352},
};

class Parser {
public:
    // Meant for one call per Parser: the line count and the sheet carry on from whatever is there,
    // and success moves the sheet out.
    std::variant<CueSheet, CueError> Run(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
            return CueError{1, "the sheet is written in UTF-16; save it as UTF-8 or ANSI text"};
        while (!text.empty()) {
            ++line_;
            size_t end = text.find_first_of("\r\n");
            std::string_view current = text.substr(0, end);
            // A CR, an LF or the pair ends a line. The pair is taken as one end, or each CRLF
            // would count two lines and the reported numbers would be wrong.
            if (end == std::string_view::npos) text = {};
            else text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
            if (!Line(current)) return error_;
        }
        if (sheet_.tracks.empty()) return CueError{0, "no TRACK in the sheet"};
        // Each track is checked for its INDEX 01 when the next TRACK comes; the last has none
        // after it, so it is checked here.
        if (!Finished(sheet_.tracks.back())) return error_;
        return std::move(sheet_);
    }

private:
    bool Fail(std::string message) {
        error_ = {line_, std::move(message)};
        return false;
    }

    // Returns false only with error_ set, which Run then hands back. Blank lines pass, but still
    // count.
    bool Line(std::string_view line) {
        if (line.find('\0') != std::string_view::npos) return Fail("not a text line");
        auto tokens = Split(line);
        if (tokens.empty()) return true;
        std::string_view keyword = tokens[0].text;
        if (Is(keyword, "FILE")) return File(line, tokens);
        if (Is(keyword, "TRACK")) return Track(tokens);
        if (Is(keyword, "INDEX")) return Index(tokens);
        if (Is(keyword, "PREGAP") || Is(keyword, "POSTGAP")) return Gap(tokens, Is(keyword, "PREGAP"));
        if (Is(keyword, "TITLE")) return Text(&CdTextFields::title, line, tokens);
        if (Is(keyword, "PERFORMER")) return Text(&CdTextFields::performer, line, tokens);
        if (Is(keyword, "SONGWRITER")) return Text(&CdTextFields::songwriter, line, tokens);
        if (Is(keyword, "CATALOG")) {
            sheet_.catalog = Span(line, tokens, 1, tokens.size());
            return true;
        }
        if (Is(keyword, "ISRC")) {
            if (sheet_.tracks.empty()) return Fail("ISRC before the first TRACK");
            sheet_.tracks.back().isrc = Span(line, tokens, 1, tokens.size());
            return true;
        }
        // REM, FLAGS, CDTEXTFILE and whatever else tools add carry nothing
        // the table of contents or the audio depends on.
        return true;
    }

    bool File(std::string_view line, const std::vector<Token>& tokens) {
        if (tokens.size() < 3) return Fail("FILE needs a name and a type, as in FILE \"disc.bin\" BINARY");
        CueFile file;
        // The last token is the type and all between is the name, so FILE My disc.bin BINARY names
        // "My disc.bin" without quotes.
        file.name = Span(line, tokens, 1, tokens.size() - 1);
        file.line = line_;
        std::string_view type = tokens.back().text;
        if (Is(type, "BINARY")) file.type = CueFile::Type::LittleEndianRaw;
        else if (Is(type, "MOTOROLA")) file.type = CueFile::Type::BigEndianRaw;
        else if (Is(type, "WAVE") || Is(type, "WAV") || Is(type, "FLAC") || Is(type, "AIFF")) file.type = CueFile::Type::Audio;
        else return Fail("file type " + std::string(type) + " is not played (BINARY, MOTOROLA, WAVE, FLAC or AIFF)");
        if (file.name.empty()) return Fail("FILE names no file");
        sheet_.files.push_back(std::move(file));
        return true;
    }

    bool Track(const std::vector<Token>& tokens) {
        if (sheet_.files.empty()) return Fail("TRACK before the first FILE");
        if (tokens.size() < 3) return Fail("TRACK needs a number and a type, as in TRACK 01 AUDIO");
        auto number = Number(tokens[1].text, 99);
        // The first track may carry any number from 1 to 99; only later ones must follow on. After
        // track 5 only 6 is taken, and nothing can follow 99.
        uint32_t expected = sheet_.tracks.empty() ? 1 : sheet_.tracks.back().number + 1;
        if (!number || *number == 0) return Fail("track number " + std::string(tokens[1].text) + " is not 1 to 99");
        if (!sheet_.tracks.empty() && *number != expected)
            return Fail("track " + std::to_string(*number) + " follows track " + std::to_string(expected - 1));
        // Must come before the new track is added, while back() is still the previous one.
        if (!sheet_.tracks.empty() && !Finished(sheet_.tracks.back())) return false;
        CueTrack track;
        track.number = *number;
        track.line = line_;
        const TrackMode* mode = nullptr;
        for (const auto& m : kTrackModes)
            if (Is(tokens[2].text, m.name)) mode = &m;
        if (!mode) return Fail("unknown track type " + std::string(tokens[2].text));
        track.audio = mode->audio;
        track.sectorBytes = mode->sectorBytes;
        sheet_.tracks.push_back(std::move(track));
        return true;
    }

    // Index numbers start at 0 or 1 and rise by one, so a last number of 1 or more proves that
    // INDEX 01 is there. The error points at the track's own line, not the line being read.
    bool Finished(const CueTrack& track) {
        if (!track.indexes.empty() && track.indexes.back().number >= 1) return true;
        error_ = {track.line, "track " + std::to_string(track.number) + " has no INDEX 01"};
        return false;
    }

    bool Index(const std::vector<Token>& tokens) {
        if (sheet_.tracks.empty()) return Fail("INDEX before the first TRACK");
        if (tokens.size() < 3) return Fail("INDEX needs a number and a time, as in INDEX 01 00:00:00");
        auto number = Number(tokens[1].text, 99);
        auto frame = Time(tokens[2].text);
        if (!number) return Fail("index number " + std::string(tokens[1].text) + " is not 0 to 99");
        if (!frame) return Fail("time " + std::string(tokens[2].text) + " is not minutes:seconds:frames");
        auto& indexes = sheet_.tracks.back().indexes;
        // A track's first index may be 0 or 1: any other number is held against 1 and refused.
        // After that each is one more than the last, so gaps and repeats fail.
        uint32_t expected = indexes.empty() ? (*number == 0 ? 0 : 1) : indexes.back().number + 1;
        if (*number != expected) return Fail("INDEX " + std::string(tokens[1].text) + " out of order");
        // The index belongs to the latest FILE, which may have come after the TRACK line, so a
        // track's INDEX 00 and 01 can lie in different files. There is at least one file, since
        // TRACK requires it.
        CueIndex index{*number, *frame, sheet_.files.size() - 1, line_};
        // Compared across tracks too: after 04:00:00, a next track at 03:59:74 in the same file is
        // refused. Equal times pass, and a new file starts afresh.
        if (last_ && last_->file == index.file && index.frame < last_->frame)
            return Fail("time " + std::string(tokens[2].text) + " lies before the index above it in the same file");
        indexes.push_back(index);
        last_ = index;
        return true;
    }

    bool Gap(const std::vector<Token>& tokens, bool pregap) {
        if (sheet_.tracks.empty()) return Fail("gap before the first TRACK");
        auto frames = tokens.size() > 1 ? Time(tokens[1].text) : std::nullopt;
        if (!frames) return Fail("a gap needs a time, as in PREGAP 00:02:00");
        auto& track = sheet_.tracks.back();
        // INDEX 00 alone does not count as started, so PREGAP may stand between INDEX 00 and INDEX
        // 01.
        bool started = !track.indexes.empty() && track.indexes.back().number >= 1;
        if (pregap && started) return Fail("PREGAP after the track's INDEX 01");
        if (!pregap && !started) return Fail("POSTGAP before the track's INDEX 01");
        (pregap ? track.pregap : track.postgap) = *frames;
        return true;
    }

    bool Text(std::string CdTextFields::*field, std::string_view line, const std::vector<Token>& tokens) {
        // The same keyword describes the disc before the first TRACK and the latest track after
        // it. A repeated line replaces the earlier text.
        CdTextFields& fields = sheet_.tracks.empty() ? sheet_.text : sheet_.tracks.back().text;
        fields.*field = Span(line, tokens, 1, tokens.size());
        return true;
    }

    CueSheet sheet_;
    CueError error_;
    // The latest index of the whole sheet, not of the current track; unset until the first INDEX.
    std::optional<CueIndex> last_;
    // Raised before a line is read, so the first is 1 and 0 stays free for errors about the whole
    // sheet.
    int line_ = 0;
};

}  // namespace

std::variant<CueSheet, CueError> ParseCueSheet(std::string_view text) { return Parser().Run(text); }

}  // namespace cdaudio
