// Settings files of sections and "key=value" lines. Section and key names
// match without regard to case; an integer is read from a leading, optionally
// signed number ("12abc" is 12), else the default is returned. A write keeps
// every other line of the file as it was and creates the file when missing.
// A bare file name is looked for in the platform folder.
#pragma once
#include <string>
#include "types.h"

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Copies the value (or the default) into buffer, cut to size - 1 characters
// and zero-terminated; returns the number of characters copied.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName);

// value nullptr deletes the key; key nullptr deletes the whole section.
// Returns FALSE when the file could not be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

namespace platform {
// The same reads for C++ callers.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName);
}  // namespace platform
