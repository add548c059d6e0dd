// The list file: every artist of the artists list with its discs and their
// tracks, indented by TABs, lines ended by CR LF, and a closing summary.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "safefile/safe_write.h"
#include "titledb/manager_database.h"

struct TListCounts {
    // Wider than the old 16-bit counters: a database of more than 32767
    // discs must not report a negative number.
    long Discs = 0;
    long Tracks = 0;
};

// Everything before the summary, handed to write in pieces of up to a few
// hundred kilobytes. Under each artist line come the discs whose artist
// equals it without regard to ASCII case, in file order: the bytes a scan of
// the whole file per artist would give, made from one look at the file.
void WriteListBody(TManagerDatabase& database, const std::vector<std::string>& artists, TListCounts& counts,
                   const std::function<void(std::string_view)>& write);

// "3 CDs and 4 tracks has been listed in" CR LF and the path, no line end.
std::string ListSummary(const TListCounts& counts, const std::string& path);

// Writes the whole list into a new file that then replaces the one at path
// (a link or anything else that is not a regular file there is refused); the
// summary it ends with comes back in summary. True only when every byte
// reached the file and it took the name. The seams are the system's unless
// a test gives others.
bool WriteListFile(TManagerDatabase& database, const std::vector<std::string>& artists, const std::string& path,
                   const std::string& shownPath, std::string& summary, const safefile::ReplacerSeams& seams = {});
