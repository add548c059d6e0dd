#include "bench/titledb/bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "bench/common/private_folder.h"

namespace bench {
namespace {

constexpr std::size_t BaselineChunk = 64 * 1024;

std::string RandomText(std::mt19937& rng) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(5 + rng() % 26, ' ');
    for (char& c : text) c = letters[rng() % (sizeof letters - 1)];
    return text;
}

void WriteRecord(std::ofstream& out, std::mt19937& rng, const TDiscKey& key) {
    auto bytes = key.Encode();
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t slot = 0; slot < titledb::SlotCount(key.TrackCount); ++slot) {
        TTitleText text;
        text.Assign(RandomText(rng));
        out.write(text.Bytes.data(), text.Bytes.size());
    }
}

// The files of this run, removed when it ends.
const std::filesystem::path& Folder() {
    static PrivateFolder folder("sorvane-titledb-bench");
    return folder.path;
}

TBenchFile Generate(int records) {
    TBenchFile file;
    file.Path = (Folder() / ("records-" + std::to_string(records) + ".rcd")).string();
    std::mt19937 rng(static_cast<unsigned>(records));
    std::ofstream out(file.Path, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= records; ++i) {
        TDiscKey key{static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(8 + rng() % 13)};
        WriteRecord(out, rng, key);
        if (i == 1) file.FirstKey = key;
        file.LastKey = key;
    }
    out.close();
    std::error_code error;
    file.Size = out ? std::filesystem::file_size(file.Path, error) : 0;
    if (error) file.Size = 0;
    return file;
}

}  // namespace

const TBenchFile& FileOfRecords(int records) {
    static std::map<int, TBenchFile> files;
    auto found = files.find(records);
    if (found == files.end()) found = files.emplace(records, Generate(records)).first;
    return found->second;
}

std::uint64_t ReadWholeFile(int fd) {
    std::vector<char> chunk(BaselineChunk);
    std::uint64_t sum = 0;
    off_t offset = 0;
    for (ssize_t n; (n = ::pread(fd, chunk.data(), chunk.size(), offset)) > 0; offset += n) sum += chunk[0];
    return sum + static_cast<std::uint64_t>(offset);
}

std::uint64_t CopyFsyncRename(int fd, const std::string& path) {
    const std::string copyPath = path + ".copy";
    int copy = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (copy < 0) return 0;
    std::vector<char> chunk(BaselineChunk);
    off_t offset = 0;
    for (ssize_t n; (n = ::pread(fd, chunk.data(), chunk.size(), offset)) > 0; offset += n) {
        if (::pwrite(copy, chunk.data(), static_cast<std::size_t>(n), offset) != n) break;
    }
    ::fsync(copy);
    ::close(copy);
    ::rename(copyPath.c_str(), (path + ".replaced").c_str());
    return static_cast<std::uint64_t>(offset);
}

void RestoreLength(const TBenchFile& file) { std::filesystem::resize_file(file.Path, file.Size); }

}  // namespace bench
