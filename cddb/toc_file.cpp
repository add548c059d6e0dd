#include "cddb/toc_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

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
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    std::string bytes(error ? 0 : std::min<std::uintmax_t>(size, MaxTocFileSize), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

std::vector<TToc> ReadTocFile(const std::filesystem::path& file) { return ReadTocList(ReadBytes(file)); }

bool RecordToc(const std::filesystem::path& file, const TToc& toc) {
    if (!toc.Valid()) return false;
    std::string bytes = ReadBytes(file);
    std::vector<TToc> known = ReadTocList(bytes);
    if (std::find(known.begin(), known.end(), toc) != known.end()) return true;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (bytes.empty())
        out << "# Tables of contents of the discs the player has seen: track offsets, then the lead-out, in frames\n";
    // A line cut short (a crash, a full disk) is ended first, so that it
    // stays one damaged line and this one stays whole.
    else if (bytes.back() != '\n')
        out << '\n';
    out << LineOf(toc);
    return static_cast<bool>(out.flush());
}

}  // namespace cddb
