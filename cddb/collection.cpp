#include "cddb/collection.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace cddb {
namespace fs = std::filesystem;

namespace {

// More genre folders than any collection has; a folder with thousands of
// sub-folders is not searched through.
constexpr std::size_t MaxGenreFolders = 256;

std::vector<fs::path> Candidates(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> files{folder / name};
    std::vector<fs::path> genres;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end && genres.size() < MaxGenreFolders;
         it.increment(error))
        if (it->is_directory(error)) genres.push_back(it->path());
    std::sort(genres.begin(), genres.end());
    for (const fs::path& genre : genres) files.push_back(genre / name);
    return files;
}

bool Matches(const TXmcdFile& file, const TToc& toc) {
    return file.Offsets == toc.Offsets && (file.DiscSeconds == 0 || file.DiscSeconds == DiscSeconds(toc));
}

// A name is text with something to read in it: a file whose names are all
// missing, blank or unreadable (lines too long, bytes of another kind of
// file) names nothing, and must not blank the fields or hide what the disc
// itself says.
bool IsName(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

bool GivesNames(const TXmcdNames& names) {
    return IsName(names.Artist) || IsName(names.Title) || std::any_of(names.Tracks.begin(), names.Tracks.end(), IsName);
}

bool WriteReplacing(const fs::path& target, const std::string& bytes) {
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << bytes) || !out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

}  // namespace

std::optional<std::string> ReadCapped(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(MaxFileSize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::optional<TXmcdNames> FindInCollection(const fs::path& folder, const TToc& toc) {
    if (!toc.Valid()) return std::nullopt;
    std::string name = DiscIdText(DiscId(toc));
    for (const fs::path& candidate : Candidates(folder, name)) {
        auto bytes = ReadCapped(candidate);
        if (!bytes) continue;
        TXmcdFile file = ReadXmcd(*bytes);
        if (Matches(file, toc) && GivesNames(file.Names)) return file.Names;
    }
    return std::nullopt;
}

TWriteResult WriteToCollection(const fs::path& folder, const TToc& toc, const TXmcdNames& names) {
    fs::path target = folder / DiscIdText(DiscId(toc));
    std::error_code error;
    bool exists = fs::exists(fs::symlink_status(target, error));
    if (exists) {
        auto bytes = ReadCapped(target);
        if (!bytes || !WrittenByUs(*bytes)) return TWriteResult::KeptOthers;
    }
    if (!WriteReplacing(target, WriteXmcd(toc, names))) return TWriteResult::Failed;
    return exists ? TWriteResult::Replaced : TWriteResult::Written;
}

}  // namespace cddb
