#include "manager/cddb_export.h"

#include <unistd.h>

#include <map>
#include <ostream>

#include "cddb/collection.h"
#include "cddb/toc_file.h"
#include "base/msf.h"
#include "safefile/safe_read.h"

namespace {

// The key the player gave the disc: its length from track 1 to the lead-out,
// as the drive reports it in MSF, and its track count.
TDiscKey KeyOf(const cddb::TToc& toc) {
    return {cdtime::FramesToMsf(toc.LeadOut - toc.Offsets.front()), static_cast<std::uint8_t>(toc.Offsets.size())};
}

std::uint64_t KeyNumber(const TDiscKey& key) { return std::uint64_t{key.DiscLength} << 8 | key.TrackCount; }

std::string SlotText(const TManagerDatabase& database, unsigned slot) {
    char text[titledb::SlotSize] = "";
    database.GetSlot(slot, text);
    return text;
}

cddb::TXmcdNames NamesInMemory(const TManagerDatabase& database) {
    unsigned tracks = database.GetTrackCount();
    cddb::TXmcdNames names{SlotText(database, tracks + 1), SlotText(database, 0), {}};
    for (unsigned track = 1; track <= tracks; ++track) names.Tracks.push_back(SlotText(database, track));
    return names;
}

void Count(cddb::TWriteResult result, TCddbExportCounts& counts) {
    switch (result) {
    case cddb::TWriteResult::Written:
    case cddb::TWriteResult::Replaced: ++counts.Written; break;
    case cddb::TWriteResult::KeptOthers: ++counts.KeptOthers; break;
    case cddb::TWriteResult::Failed: ++counts.Failed; break;
    }
}

}  // namespace

TCddbExportCounts ExportCddb(TManagerDatabase& database, const std::vector<cddb::TToc>& tocs,
                             const std::filesystem::path& folder) {
    std::multimap<std::uint64_t, const cddb::TToc*> byKey;
    for (const cddb::TToc& toc : tocs) byKey.emplace(KeyNumber(KeyOf(toc)), &toc);
    TCddbExportCounts counts;
    database.Rewind();
    database.ReadEach([&] {
        auto [first, last] = byKey.equal_range(KeyNumber(database.Key()));
        if (first == last) ++counts.NoToc;
        for (auto it = first; it != last; ++it)
            Count(cddb::WriteToCollection(folder, *it->second, NamesInMemory(database)), counts);
    });
    return counts;
}

int RunCddbExport(const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        err << "SORVMNGR: cannot make the folder " << folder.string() << "\n";
        return 1;
    }
    // A missing database is an empty one; anything else under its name that
    // cannot be read as a file is said so rather than taken as empty.
    std::string reason;
    safefile::Refusal refusal = safefile::Refusal::None;
    int check = safefile::OpenForReading("SORVAN.RCD", &reason, &refusal);
    if (check >= 0) ::close(check);
    else if (refusal != safefile::Refusal::Missing) {
        err << "SORVMNGR: SORVAN.RCD " << reason << "\n";
        return 1;
    }
    TManagerDatabase database;
    database.Init();
    database.Open("SORVAN.RCD");
    TCddbExportCounts counts = ExportCddb(database, cddb::ReadTocFile(cddb::TocFileName), folder);
    out << "Exported " << counts.Written << (counts.Written == 1 ? " disc" : " discs") << " to " << folder.string()
        << "; skipped " << counts.NoToc
        << " whose table of contents is not on record (insert them in the player once more), " << counts.KeptOthers
        << " whose file another program wrote";
    if (counts.Failed) out << "; " << counts.Failed << " could not be written";
    out << ".\n";
    return counts.Failed ? 1 : 0;
}
