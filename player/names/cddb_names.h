// Names for the disc in the drive from the user's local CDDB collection (a
// folder of xmcd files, as many CD tools keep under ~/.cddb), found by the
// disc's CDDB id and checked against its track offsets. The same table of
// contents is kept in SORVAN.TOC, so that the manager can later export the
// names typed for this disc as a CDDB file.
#pragma once
#include <filesystem>
#include <optional>

#include "cddb/disc_id.h"
#include "cdpanel/cd_audio.h"
#include "player/names/offered_names.h"
#include "titledb/disc_record.h"

class TCddbNames {
public:
    explicit TCddbNames(TCdAudio& cd) : Cd(cd) {}

    // At every refresh of a disc that is looked up: reads its table of
    // contents once per arrival (a few queries of the drive) and records it.
    void DiscPresent(DWORD discLength, BYTE trackCount);
    void DiscGone() { Present.reset(); }

    // The names of the present disc's file in the collection, cut to what
    // the editor holds; nothing without a disc, a folder or a matching file.
    std::optional<TOfferedNames> Names() const;

    const std::optional<cddb::TToc>& Toc() const { return Toc_; }

private:
    TCdAudio& Cd;
    std::optional<TDiscKey> Present;
    std::optional<cddb::TToc> Toc_;
};

// The table of contents through the drive's MCI status: each track's start
// and the disc's length, asked in MSF. Nothing when the drive does not
// answer or the answers do not make a disc.
std::optional<cddb::TToc> ReadDiscToc(TCdAudio& cd, BYTE trackCount);

// The collection the user chose: key "Folder" of section "CDDB" in
// SORVAN.INI ("~/" stands for the home folder); without it ~/.cddb when that
// exists. Nothing when there is none.
std::optional<std::filesystem::path> CddbFolder();
