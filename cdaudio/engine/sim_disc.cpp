#include "cdaudio/engine/sim_disc.h"

#include <sstream>

#include "cdaudio/engine/timecode.h"
#include "safefile/safe_read.h"

namespace cdaudio {
namespace {

constexpr size_t kMaxTracks = 99;
constexpr size_t kMaxSimFileBytes = 1 << 16;

struct LineParser {
    SimDisc& disc;
    std::string error;

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }

    bool Track(std::istringstream& words) {
        std::string length, flag;
        words >> length;
        auto frames = ParseMsfText(length.c_str());
        if (!frames || *frames == 0) return Fail("bad track length \"" + length + "\"");
        if (disc.toc.tracks.size() >= kMaxTracks) return Fail("more than 99 tracks");
        TrackInfo track{disc.toc.LeadOut(), *frames, true, false};
        while (words >> flag) {
            if (flag == "data") track.audio = false;
            else if (flag == "fails") track.failsToPlay = true;
            else return Fail("unknown track flag \"" + flag + "\"");
        }
        disc.toc.tracks.push_back(track);
        return true;
    }

    bool Unreadable(std::istringstream& words) {
        unsigned track = 0;
        std::string from, to;
        if (!(words >> track >> from >> to)) return Fail("unreadable needs a track and two times");
        if (track < 1 || track > disc.toc.tracks.size()) return Fail("unreadable names a track not yet listed");
        auto a = ParseMsfText(from.c_str());
        auto b = ParseMsfText(to.c_str());
        if (!a || !b || *a >= *b) return Fail("bad unreadable range");
        uint32_t start = disc.toc.tracks[track - 1].start;
        disc.unreadable.push_back({start + *a, start + *b});
        return true;
    }

    template <typename T>
    bool Choice(std::istringstream& words, T& target, std::initializer_list<std::pair<const char*, T>> options) {
        std::string word;
        words >> word;
        for (const auto& [name, value] : options)
            if (word == name) {
                target = value;
                return true;
            }
        return Fail("unknown value \"" + word + "\"");
    }

    bool Line(const std::string& line) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        if (!(words >> key)) return true;
        using D = SimDisc::DiscState;
        bool ok = false;
        if (key == "track") ok = Track(words);
        else if (key == "unreadable") ok = Unreadable(words);
        else if (key == "disc") ok = Choice<D>(words, disc.disc, {{"ready", D::Ready}, {"none", D::None}, {"notready", D::NotReady}});
        else if (key == "tray") ok = Choice<bool>(words, disc.trayOpen, {{"closed", false}, {"open", true}});
        else if (key == "eject") ok = Choice<bool>(words, disc.canEject, {{"yes", true}, {"no", false}});
        else if (key == "sound") ok = Choice<bool>(words, disc.tones, {{"tones", true}, {"silence", false}});
        else return Fail("unknown statement \"" + key + "\"");
        std::string extra;
        if (ok && key != "track" && words >> extra) return Fail("unexpected \"" + extra + "\"");
        return ok;
    }
};

}  // namespace

SimDisc SimDisc::FromLengths(const std::vector<std::string>& lengths) {
    SimDisc disc;
    for (const auto& length : lengths) {
        uint32_t frames = ParseMsfText(length.c_str()).value_or(kFramesPerSecond);
        disc.toc.tracks.push_back({disc.toc.LeadOut(), frames, true, false});
    }
    return disc;
}

bool SimDisc::Unreadable(uint32_t frame) const {
    for (const auto& range : unreadable)
        if (frame >= range.from && frame < range.to) return true;
    return false;
}

SimParseResult ParseSimDisc(const std::string& text) {
    SimDisc disc;
    LineParser parser{disc, {}};
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (!parser.Line(line)) return {std::nullopt, "line " + std::to_string(number) + ": " + parser.error};
    if (disc.toc.tracks.empty() && disc.disc == SimDisc::DiscState::Ready)
        return {std::nullopt, "a ready disc needs at least one track"};
    return {disc, {}};
}

SimParseResult LoadSimDisc(const std::string& path) {
    std::string reason;
    safefile::Refusal refusal;
    auto text = safefile::ReadWholeFile(path, kMaxSimFileBytes, safefile::Overlong::Refuse, &reason, &refusal);
    if (refusal == safefile::Refusal::TooLarge) return {std::nullopt, "sim file \"" + path + "\" is too large"};
    if (!text) return {std::nullopt, "cannot open sim file \"" + path + "\": " + reason};
    auto result = ParseSimDisc(*text);
    if (!result.disc) result.error = path + ": " + result.error;
    return result;
}

}  // namespace cdaudio
