// A folder of xmcd files, each named by its disc id (8 hex digits), either
// in the folder itself or in one of its genre folders ("rock", "misc", ...).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "cddb/xmcd.h"

namespace cddb {

// The names of the file for this disc: the one named by its id, first in the
// folder itself, then in its sub-folders, whose track offsets (and disc
// length, when it gives one) are the disc's. A file with the same id but
// other offsets is another disc, and a file that gives no names at all is no
// match either. Nothing when no file matches.
std::optional<TXmcdNames> FindInCollection(const std::filesystem::path& folder, const TToc& toc);

// Writes the disc's file into the folder itself (not into a genre folder).
// A file already there is replaced only when we wrote it; another program's
// file is left as it is.
enum class TWriteResult { Written, Replaced, KeptOthers, Failed };
TWriteResult WriteToCollection(const std::filesystem::path& folder, const TToc& toc, const TXmcdNames& names,
                               std::string_view source = {}, const TXmcdDetails& details = {});

// Up to MaxFileSize bytes of a regular file; nothing for anything else.
std::optional<std::string> ReadCapped(const std::filesystem::path& file);

}  // namespace cddb
