// Settings files of sections and "key=value" lines. Section and key names
// match without regard to case; an integer is read from a leading, optionally
// signed number ("12abc" is 12), else the default is returned. A write keeps
// every other line of the file as it was and creates the file when missing.
// A bare file name is looked for in the platform folder.
//
// Blanks around a value and one pair of double quotes around it are not part
// of it, as on the old platform; a value that would lose either is written in
// quotes, so that every value reads back exactly as it was written. A ';'
// starts a comment only at the start of a line.
//
// A file that exists but is not a settings file (not a regular file, larger
// than 1 MiB, unreadable) is refused: it reads as defaults and is never
// replaced by a write.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include "types.h"

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Copies the value (or the default) into buffer, cut to size - 1 characters
// and zero-terminated; returns the number of characters copied.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName);

// value nullptr deletes the key; key nullptr deletes the whole section.
// Returns FALSE when the file could not be written, and for a value holding
// a line break, which no line can keep.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

namespace platform {
// The same reads for C++ callers.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName);

// Why an existing settings file is refused, in words for a message ("it is
// larger than 1 MiB"); nothing when it can be read or does not exist.
std::optional<std::string> ProfileRefusal(const std::string& fileName);

// Renames a refused settings file to its name with ".bad" added, so that the
// next write starts a new file and the old bytes stay for the user to look
// at. The new name, or nothing when the file was not refused or could not
// be moved.
std::optional<std::filesystem::path> SetRefusedProfileAside(const std::string& fileName);
}  // namespace platform
