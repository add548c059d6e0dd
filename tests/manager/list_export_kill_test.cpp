// A list export killed with SIGKILL in the middle of its file: the list it
// was to replace stays whole, and nothing of the new one stays behind. The
// export runs in a child that stops once its file holds several megabytes
// (the second thread that syncs a large file at work by then) and says so;
// only then is it killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manager/list_export.h"
#include "safefile/safe_write.h"
#include "safefile/write_behind.h"
#include "tests/titledb/reference_writer.h"
#include "titledb/manager_database.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t StopAt = safefile::WriteBehind::Step * 3 / 2;
const std::string Artist = "Harbour Lights";

// Told by the replacer after each piece; in the child only.
int toldFd = -1;
void StopOnceLarge(std::uint64_t bytes) {
    if (bytes < StopAt) return;
    (void)!::write(toldFd, "w", 1);
    for (;;) ::pause();
}

int NoUnnamedFiles(const char*, int, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}

class ListExportKilled : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "list-export-kill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // About 10 MB of list: every text near its 40 characters.
        std::vector<reference::Record> records;
        for (std::uint32_t disc = 1; disc <= 12000; ++disc) {
            reference::Record record{0x10000 + disc, 20, {"The disc numbered " + std::to_string(disc) + " of many, long"}};
            for (int track = 1; track <= 20; ++track)
                record.slots.push_back("Track " + std::to_string(track) + " of disc " + std::to_string(disc) + ", named");
            record.slots.push_back(Artist);
            records.push_back(record);
        }
        std::ofstream(folder_ / "SORVAN.RCD", std::ios::binary) << reference::Bytes(records);
        std::ofstream(List(), std::ios::binary) << oldList_;
    }
    void TearDown() override {
        fs::remove_all(folder_);
    }

    fs::path List() const { return folder_ / "CDS.LST"; }

    std::string Content(const fs::path& at) const {
        std::ostringstream bytes;
        bytes << std::ifstream(at, std::ios::binary).rdbuf();
        return bytes.str();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Export(const safefile::ReplacerSeams& seams = {}) {
        TManagerDatabase database;
        database.Init();
        if (database.Open((folder_ / "SORVAN.RCD").c_str()) != 0) return false;
        std::string summary;
        return WriteListFile(database, {Artist}, List().string(), List().string(), summary, seams);
    }

    // Starts the export in a child and kills it once it says its file is
    // large; true when it was killed by that.
    bool ExportKilledMidway(const safefile::ReplacerSeams& seams) {
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0) return false;
        pid_t child = ::fork();
        if (child == 0) {
            ::close(told[0]);
            toldFd = told[1];
            Export(seams);
            ::_exit(3);  // not stopped: the list came out too small
        }
        ::close(told[1]);
        pollfd waiting{told[0], POLLIN, 0};
        char message = 0;
        bool large = ::poll(&waiting, 1, 120000) == 1 && ::read(told[0], &message, 1) == 1;
        ::close(told[0]);
        EXPECT_TRUE(large) << "the export never grew to " << StopAt << " bytes";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return large && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    fs::path folder_;
    const std::string oldList_ = "Harbour Lights\r\n\tAn older list\r\n";
};

TEST_F(ListExportKilled, LeavesTheOldListWholeAndNothingElse) {
    ASSERT_TRUE(ExportKilledMidway({nullptr, StopOnceLarge}));
    EXPECT_EQ(Content(List()), oldList_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"CDS.LST", "SORVAN.RCD"}));
}

// A filesystem that makes no file without a name keeps the killed export's
// temporary; the next export of the same list, once that one has lain a
// minute, takes it away.
TEST_F(ListExportKilled, WithoutUnnamedFilesTheNextExportRemovesWhatItLeft) {
    ASSERT_TRUE(ExportKilledMidway({NoUnnamedFiles, StopOnceLarge}));
    EXPECT_EQ(Content(List()), oldList_);
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 3u);
    const fs::path leftover = folder_ / names[0];
    ASSERT_EQ(names[0].rfind(".CDS.LST.", 0), 0u) << names[0];
    EXPECT_GE(fs::file_size(leftover), StopAt);
    const struct timespec aMinuteAgo[2] = {{::time(nullptr) - 61, 0}, {::time(nullptr) - 61, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), aMinuteAgo, 0), 0);

    ASSERT_TRUE(Export({NoUnnamedFiles, nullptr}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"CDS.LST", "SORVAN.RCD"}));
    const std::string list = Content(List());
    const std::string summary = "12000 CDs and 240000 tracks has been listed in\r\n" + List().string();
    ASSERT_GT(list.size(), StopAt);
    EXPECT_EQ(list.substr(list.size() - summary.size()), summary);
}

}  // namespace
