// The tables of contents of the discs the player has seen, kept in a small
// text file beside SORVAN.RCD, one disc a line: each track's offset, then the
// lead-out, in frames as CDDB counts them. The title database keys a disc only
// by its length and track count, which is not enough to name a CDDB file; this
// list supplies the rest when the manager exports the database.
//
// The file is damage tolerant: lines are independent, and a line that is not
// a valid table of contents is skipped.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "cddb/disc_id.h"

namespace cddb {

constexpr const char* TocFileName = "SORVAN.TOC";
// What the reader takes: a file is read up to this size, a longer line is
// skipped.
constexpr std::size_t MaxTocFileSize = 16 * 1024 * 1024;
constexpr std::size_t MaxTocLineLength = 1200;

std::vector<TToc> ReadTocList(std::string_view bytes);
std::vector<TToc> ReadTocFile(const std::filesystem::path& file);

// Adds the disc's line unless the file has it already. False when it could
// not be written.
bool RecordToc(const std::filesystem::path& file, const TToc& toc);

}  // namespace cddb
