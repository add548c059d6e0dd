#include "cddb/collection.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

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

}  // namespace

std::optional<std::string> ReadCapped(const fs::path& file) {
    return safefile::ReadWholeFile(file, MaxFileSize, safefile::Overlong::Truncate);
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

TWriteResult WriteToCollection(const fs::path& folder, const TToc& toc, const TXmcdNames& names,
                               std::string_view source, const TXmcdDetails& details) {
    fs::path target = folder / DiscIdText(DiscId(toc));
    // The folder may be shared: whatever is under the disc's name that is not
    // a file (a link, a FIFO, a device) may have been put there by someone
    // else to make us write elsewhere or wait for good. It is left alone.
    struct stat info {};
    bool exists = ::lstat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return TWriteResult::Failed;
    std::uint32_t revision = 0;
    if (exists) {
        auto bytes = ReadCapped(target);
        if (!bytes) return TWriteResult::Failed;
        if (!WrittenByUs(*bytes)) return TWriteResult::KeptOthers;
        revision = ReadXmcd(*bytes).Revision + 1;
    }
    if (!safefile::ReplaceFile(target, WriteXmcd(toc, names, revision, source, details), {safefile::Links::Refuse}))
        return TWriteResult::Failed;
    return exists ? TWriteResult::Replaced : TWriteResult::Written;
}

}  // namespace cddb
