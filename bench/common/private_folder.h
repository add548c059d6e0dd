// A folder of this run's own in the temporary folder, made with mkdtemp so
// that two runs at once never share one, and removed with the object.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench {

struct PrivateFolder {
    std::filesystem::path path;  // empty when none could be made
    explicit PrivateFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
};

}  // namespace bench
