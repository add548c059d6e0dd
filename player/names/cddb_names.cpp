#include "player/names/cddb_names.h"

#include "cddb/collection.h"
#include "cddb/toc_file.h"
#include "base/msf.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"

// The drive counts MSF addresses from the start of the program area: track 1
// of a usual disc starts at 00:00:00. CDDB counts from the start of the disc,
// 2 seconds (150 frames) of lead-in earlier. The lead-out is where the disc's
// length, counted from track 1, ends.
std::optional<cddb::TToc> ReadDiscToc(TCdAudio& cd, BYTE trackCount) {
    cd.SetTimeFormat(MCI_FORMAT_MSF);
    cddb::TToc toc;
    for (BYTE track = 1; track <= trackCount && track <= cddb::MaxTracks; ++track) {
        auto start = cd.Query(MCI_STATUS_POSITION, track);
        if (!start) break;
        toc.Offsets.push_back(cdtime::MsfToFrames(*start) + cddb::LeadInFrames);
    }
    auto length = cd.Query(MCI_STATUS_LENGTH);
    cd.SetTimeFormat(MCI_FORMAT_TMSF);
    if (!length || toc.Offsets.size() != trackCount) return std::nullopt;
    toc.LeadOut = toc.Offsets.front() + cdtime::MsfToFrames(*length);
    if (!toc.Valid()) return std::nullopt;
    return toc;
}

std::optional<std::filesystem::path> CddbFolder() {
    std::string folder = platform::ReadProfileString("CDDB", "Folder", "", player::SettingsFile);
    if (folder.starts_with("~/")) return platform::HomeDirectory() / folder.substr(2);
    if (!folder.empty()) return std::filesystem::path(folder);
    std::error_code error;
    std::filesystem::path fallback = platform::HomeDirectory() / ".cddb";
    if (std::filesystem::is_directory(fallback, error)) return fallback;
    return std::nullopt;
}

void TCddbNames::DiscPresent(DWORD discLength, BYTE trackCount) {
    TDiscKey key{discLength, trackCount};
    if (Present == key) return;
    Present = key;
    Toc_ = ReadDiscToc(Cd, trackCount);
    if (Toc_) cddb::RecordToc(cddb::TocFileName, *Toc_);
}

std::optional<TOfferedNames> TCddbNames::Names() const {
    if (!Present || !Toc_) return std::nullopt;
    auto folder = CddbFolder();
    if (!folder) return std::nullopt;
    auto names = cddb::FindInCollection(*folder, *Toc_);
    if (!names) return std::nullopt;
    return FieldTexts(*names);
}
