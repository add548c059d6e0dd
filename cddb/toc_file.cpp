#include "cddb/toc_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

namespace cddb {
namespace {

std::optional<TToc> ReadLine(std::string_view line) {
    std::vector<std::uint32_t> numbers;
    const char* at = line.data();
    const char* end = line.data() + line.size();
    while (at < end && numbers.size() <= MaxTracks + 1) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
        if (at == end) break;
        std::uint32_t value = 0;
        auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc()) return std::nullopt;
        numbers.push_back(value);
        at = next;
    }
    if (at < end || numbers.size() < 2) return std::nullopt;
    TToc toc{{numbers.begin(), numbers.end() - 1}, numbers.back()};
    if (!toc.Valid()) return std::nullopt;
    return toc;
}

std::string LineOf(const TToc& toc) {
    std::string line;
    for (std::uint32_t offset : toc.Offsets) line += std::to_string(offset) + ' ';
    return line + std::to_string(toc.LeadOut) + '\n';
}

}  // namespace

std::vector<TToc> ReadTocList(std::string_view bytes) {
    bytes = bytes.substr(0, MaxTocFileSize);
    std::vector<TToc> tocs;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.size() > MaxTocLineLength || line.starts_with('#')) continue;
        if (auto toc = ReadLine(line)) tocs.push_back(std::move(*toc));
    }
    return tocs;
}

namespace {

std::string ReadBytes(const std::filesystem::path& file) {
    return safefile::ReadWholeFile(file, MaxTocFileSize, safefile::Overlong::Truncate).value_or(std::string());
}

}  // namespace

std::vector<TToc> ReadTocFile(const std::filesystem::path& file) { return ReadTocList(ReadBytes(file)); }

bool RecordToc(const std::filesystem::path& file, const TToc& toc) {
    if (!toc.Valid()) return false;
    std::string bytes = ReadBytes(file);
    std::vector<TToc> known = ReadTocList(bytes);
    if (std::find(known.begin(), known.end(), toc) != known.end()) return true;
    std::string line;
    if (bytes.empty())
        line = "# Tables of contents of the discs the player has seen: track offsets, then the lead-out, in frames\n";
    // A line cut short (a crash, a full disk) is ended first, so that it
    // stays one damaged line and this one stays whole.
    else if (bytes.back() != '\n')
        line = "\n";
    line += LineOf(toc);
    // Appended, not replaced: two players may add a disc at the same moment.
    // The file is in the user's own folder, so a link there is the user's
    // and is followed; anything but a regular file is left alone.
    int fd = safefile::OpenForAppending(file, {safefile::Links::WriteThrough});
    if (fd < 0) return false;
    bool written = safefile::WriteAll(fd, line);
    return ::close(fd) == 0 && written;
}

}  // namespace cddb
