// The title database written as a folder of CDDB (xmcd) files, one a disc,
// named by the disc's CDDB id, so that other CD tools find the names typed in
// the player. A disc's id and track offsets come from the tables of contents
// the player keeps in SORVAN.TOC; a disc named before the player kept them
// cannot be exported until it is in the player once more.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "cddb/disc_id.h"
#include "titledb/manager_database.h"

struct TCddbExportCounts {
    long Written = 0;     // new files, and files of ours replaced
    long NoToc = 0;       // discs whose table of contents is not on record
    long KeptOthers = 0;  // discs whose file in the folder another program wrote
    long Failed = 0;      // files that could not be written
};

// Writes the file of every disc in the database that one of the tables of
// contents fits (several discs of the same length and track count share one
// record, and each gets that record's names).
TCddbExportCounts ExportCddb(TManagerDatabase& database, const std::vector<cddb::TToc>& tocs,
                             const std::filesystem::path& folder);

// SORVMNGR --export-cddb <folder>: the database and the tables of contents in
// the current folder, the files into the given one (made when missing). One
// line on out tells what was done, or one on err why nothing could be; the
// result is the program's exit code: 0 when every file was written, 1 when
// some or all could not be.
int RunCddbExport(const std::filesystem::path& folder, std::ostream& out, std::ostream& err);
