#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "safefile/safe_read.h"
#include "safefile/safe_write.h"
#include "safefile/write_behind.h"

namespace fs = std::filesystem;
using safefile::Links;
using safefile::Refusal;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("safefile-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Put(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    std::string Content(const std::string& name) {
        std::ostringstream bytes;
        bytes << std::ifstream(folder_ / name, std::ios::binary).rdbuf();
        return bytes.str();
    }
    fs::path folder_;
};

// What stands where a regular file belongs, made in the test's folder.
struct Kind {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& at)> make;
    Refusal refusal;
};

const Kind Kinds[] = {
    {"fifo", [](const fs::path&, const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
     Refusal::NotRegular},
    {"device", [](const fs::path&, const fs::path& at) { fs::create_symlink("/dev/zero", at); }, Refusal::NotRegular},
    {"folder", [](const fs::path&, const fs::path& at) { fs::create_directory(at); }, Refusal::NotRegular},
    {"dangling link", [](const fs::path& folder, const fs::path& at) { fs::create_symlink(folder / "nowhere", at); },
     Refusal::Missing},
    {"link to a fifo",
     [](const fs::path& folder, const fs::path& at) {
         ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
         fs::create_symlink("pipe", at);
     },
     Refusal::NotRegular},
};

}  // namespace

TEST_F(SafeFileTest, ReadingRefusesWhatIsNotARegularFileWithoutWaiting) {
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        fs::path at = folder_ / (std::string("in-") + kind.name);
        kind.make(folder_, at);
        std::string reason;
        Refusal refusal = Refusal::None;
        EXPECT_EQ(safefile::OpenForReading(at, &reason, &refusal), -1);
        EXPECT_EQ(refusal, kind.refusal);
        EXPECT_EQ(reason, safefile::ReasonText(kind.refusal));
        EXPECT_FALSE(safefile::ReadWholeFile(at, 1 << 20));
        EXPECT_FALSE(safefile::OpenStreamForReading(at));
    }
}

TEST_F(SafeFileTest, ReadingTakesARegularFileAndALinkToOne) {
    Put("plain", "some bytes");
    fs::create_symlink("plain", folder_ / "link");
    for (const char* name : {"plain", "link"}) {
        SCOPED_TRACE(name);
        int fd = safefile::OpenForReading(folder_ / name);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(fd);
        EXPECT_EQ(safefile::ReadWholeFile(folder_ / name, 100), "some bytes");
    }
    Refusal refusal = Refusal::None;
    EXPECT_FALSE(safefile::ReadWholeFile(folder_ / "plain", 4, safefile::Overlong::Refuse, nullptr, &refusal));
    EXPECT_EQ(refusal, Refusal::TooLarge);
    EXPECT_EQ(safefile::ReadWholeFile(folder_ / "plain", 4, safefile::Overlong::Truncate), "some");
    EXPECT_EQ(safefile::ReadWholeFile(folder_ / "plain", 10), "some bytes");
    EXPECT_FALSE(safefile::ReadWholeFile(folder_ / "absent", 10, safefile::Overlong::Refuse, nullptr, &refusal));
    EXPECT_EQ(refusal, Refusal::Missing);
}

TEST_F(SafeFileTest, ReplacingRefusesWhatIsNotARegularFileAndLeavesItAlone) {
    fs::path victim = Put("victim", "private");
    ::chmod(victim.c_str(), 0600);
    for (Links links : {Links::Refuse, Links::WriteThrough}) {
        for (const Kind& kind : Kinds) {
            SCOPED_TRACE(std::string(kind.name) + (links == Links::Refuse ? " refusing links" : " through links"));
            fs::path at = folder_ / (std::string("out-") + kind.name);
            fs::remove_all(at);
            fs::remove(folder_ / "pipe");
            fs::remove(folder_ / "nowhere");
            kind.make(folder_, at);
            std::string reason;
            bool written = safefile::ReplaceFile(at, "new", {links}, &reason);
            // A link that leads nowhere, followed, gets its file made where
            // it points; every other kind is refused.
            if (links == Links::WriteThrough && kind.refusal == Refusal::Missing) {
                EXPECT_TRUE(written) << reason;
                EXPECT_EQ(Content("nowhere"), "new");
                EXPECT_TRUE(fs::is_symlink(at));
            } else {
                EXPECT_FALSE(written);
                EXPECT_FALSE(reason.empty());
            }
        }
        // A link to someone's file: refused, or written through to it.
        fs::remove(folder_ / "planted");
        fs::create_symlink(victim, folder_ / "planted");
        bool written = safefile::ReplaceFile(folder_ / "planted", "new", {links});
        EXPECT_EQ(written, links == Links::WriteThrough);
        EXPECT_EQ(Content("victim"), links == Links::WriteThrough ? "new" : "private");
        EXPECT_TRUE(fs::is_symlink(folder_ / "planted"));
    }
    // Nothing left behind but what the cases made.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(SafeFileTest, ReplacingKeepsTheModeOfAReplacedFileAndGivesANewOneItsOwn) {
    fs::path old = Put("old", "old");
    ::chmod(old.c_str(), 0600);
    ASSERT_TRUE(safefile::ReplaceFile(old, "newer", {}));
    EXPECT_EQ(Content("old"), "newer");
    struct stat info {};
    ASSERT_EQ(::stat(old.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    mode_t mask = ::umask(022);
    ASSERT_TRUE(safefile::ReplaceFile(folder_ / "fresh", "x", {Links::Refuse, 0640}));
    ::umask(mask);
    ASSERT_EQ(::stat((folder_ / "fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SafeFileTest, AnAbandonedReplacementLeavesTheOldFile) {
    Put("kept", "old");
    {
        safefile::FileReplacer file;
        ASSERT_TRUE(file.Open(folder_ / "kept", {}));
        EXPECT_TRUE(file.Write("half of the new"));
    }
    EXPECT_EQ(Content("kept"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A file of several megabytes written in pieces is synced in pieces on a
// second thread while it grows; what is committed must still be every byte
// in order, and what is abandoned must still leave nothing behind.
TEST_F(SafeFileTest, ALargeFileWrittenInPiecesIsCommittedWholeOrAbandonedClean) {
    std::string large;
    for (int piece = 0; large.size() < 3 * safefile::WriteBehind::Step; ++piece)
        large += std::string(64 * 1024 - 1, static_cast<char>('a' + piece % 26)) + '\n';
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        Put("list", "old");
        {
            safefile::FileReplacer file;
            ASSERT_TRUE(file.Open(folder_ / "list", {}));
            for (std::size_t at = 0; at < large.size(); at += 64 * 1024) {
                ASSERT_TRUE(file.Write(std::string_view(large).substr(at, 64 * 1024)));
            }
            if (commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        EXPECT_EQ(Content("list"), commit ? large : "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}

// Whether the folder's filesystem makes files without a name.
bool MakesUnnamedFiles(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets a file's (or a link's) time of change to two minutes ago.
void Age(const fs::path& at) {
    struct timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << at;
}

// Where the filesystem makes files without a name, the new content has no
// name until it replaces the target: a writer that dies leaves nothing.
TEST_F(SafeFileTest, TheTemporaryHasNoNameUntilItReplacesTheTarget) {
    if (!MakesUnnamedFiles(folder_)) GTEST_SKIP() << "the filesystem of " << folder_ << " makes no unnamed files";
    Put("list", "old");
    safefile::FileReplacer file;
    ASSERT_TRUE(file.Open(folder_ / "list", {}));
    ASSERT_TRUE(file.Write(std::string(100000, 'x')));
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"list"});
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Content("list"), std::string(100000, 'x'));
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"list"});
}

// A filesystem without unnamed files (FAT, many network filesystems) gets
// a named temporary. What a killed writer of the same target left behind
// goes with the next write; anything that is not certainly such a leftover
// stays.
TEST_F(SafeFileTest, WithoutUnnamedFilesLeftoversOfKilledWritersGoAndNothingElse) {
    const safefile::WriteOptions noUnnamedFiles{.seams = {.openUnnamed = [](const char*, int, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    }}};
    Put("list", "old");
    const std::vector<std::string> kept = {".list.0123456789",  // changed just now
                                           ".list.abc",         // not a name of ours
                                           ".list.abcdefghi!",  // nor this
                                           ".other.abcdefghij", ".listx.abcdefghij"};
    for (const auto& name : kept) Put(name, "someone's");
    for (std::size_t i = 1; i < kept.size(); ++i) Age(folder_ / kept[i]);
    Put(".list.LeftBehind", "killed");
    Age(folder_ / ".list.LeftBehind");
    fs::create_symlink("list", folder_ / ".list.LinkToList");
    Age(folder_ / ".list.LinkToList");

    // A writer still at work: its temporary is old but held.
    const std::vector<std::string> before = Names(folder_);
    safefile::FileReplacer working;
    ASSERT_TRUE(working.Open(folder_ / "list", noUnnamedFiles));
    ASSERT_TRUE(working.Write("the working one's"));
    std::vector<std::string> made;
    const std::vector<std::string> after = Names(folder_);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 1u) << "no named temporary";
    const std::string held = made[0];
    Age(folder_ / held);

    ASSERT_TRUE(safefile::ReplaceFile(folder_ / "list", "new", noUnnamedFiles));
    EXPECT_EQ(Content("list"), "new");
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".list.LinkToList", held, "list"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder_), expected);

    EXPECT_TRUE(working.Commit());
    EXPECT_EQ(Content("list"), "the working one's");
    expected.erase(std::find(expected.begin(), expected.end(), held));
    EXPECT_EQ(Names(folder_), expected);
}

TEST_F(SafeFileTest, AppendingTakesOnlyARegularFile) {
    Put("log", "one\n");
    int fd = safefile::OpenForAppending(folder_ / "log", {});
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "two\n", 4), 4);
    ::close(fd);
    EXPECT_EQ(Content("log"), "one\ntwo\n");

    fs::path victim = Put("victim", "private");
    fs::create_symlink(victim, folder_ / "planted");
    std::string reason;
    EXPECT_EQ(safefile::OpenForAppending(folder_ / "planted", {Links::Refuse}, &reason), -1);
    EXPECT_EQ(reason, "is a symbolic link");
    EXPECT_EQ(Content("victim"), "private");

    for (const Kind& kind : Kinds) {
        if (kind.refusal == Refusal::Missing) continue;
        SCOPED_TRACE(kind.name);
        fs::path at = folder_ / (std::string("append-") + kind.name);
        fs::remove(folder_ / "pipe");
        kind.make(folder_, at);
        EXPECT_EQ(safefile::OpenForAppending(at, {Links::WriteThrough}), -1);
    }
}
