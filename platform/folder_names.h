// The names under which a program keeps its files, given by the program:
// the folder name used in the settings, data, runtime and shipped folders,
// and the prefix of the environment variables that move two of them
// (<prefix>_HOME the settings folder, <prefix>_DATA_DIR the shipped files).
#pragma once
#include <string>

namespace platform {

struct FolderNames {
    std::string folder;
    std::string variablePrefix;
};

// Set once at start, before any folder is asked for. A program that names
// none keeps its files under its own file name, in lower case (its
// variables: that name in upper case).
void UseFolderNames(FolderNames names);
const FolderNames& CurrentFolderNames();

}  // namespace platform
