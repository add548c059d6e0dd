// A disk that fills up costs no disc: a store that cannot be written whole
// leaves the file as it was and says so, and once there is room again every
// disc stored is found. Shown with writes made to fail at every length, and
// on a small file system of its own.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;
using titledb::TDiskSpace;

// Writes to the disk fail once `bytes` more have been written, as on a full
// disk, until there is room again.
class SpaceLeft {
public:
    SpaceLeft(TDiskSpace& disk, std::uint64_t bytes, bool cutBackRefused = false) : disk_(disk) {
        disk_ = {bytes, cutBackRefused};
    }
    ~SpaceLeft() { disk_ = {}; }
    SpaceLeft(const SpaceLeft&) = delete;
    SpaceLeft& operator=(const SpaceLeft&) = delete;

private:
    TDiskSpace& disk_;
};

class TitleDbFullDisk : public DatabaseFile {
protected:
    // Files a store must lengthen, each with the disc it stores: the record
    // goes behind the last one, behind a record cut short, over that record
    // made whole, or over a piece of a key.
    struct TCase {
        const char* name;
        std::string before;
        Record stored;
    };
    std::vector<TCase> Cases() const {
        const std::string two = reference::Bytes({Numbered(0x00010000, 3), Numbered(0x00020000, 12)});
        const Record cut = Numbered(0x00030000, 5);
        return {
            {"appended", two, Numbered(0x00040000, 12)},
            {"behind a record cut short", two + reference::Bytes(cut).substr(0, 100), Numbered(0x00040000, 12)},
            {"the record cut short made whole", two + reference::Bytes(cut).substr(0, 100), cut},
            {"over a piece of a key", two + std::string("\x01\x02\x03", 3), Numbered(0x00040000, 12)},
        };
    }
};

// However far the write got, the file afterwards is byte for byte the file
// before, the store says it failed, and nothing is told as damage that was
// not there. With room again, the same store succeeds and is found.
TEST_F(TitleDbFullDisk, AStoreThatRunsOutOfRoomLeavesTheFileAsItWas) {
    for (const TCase& c : Cases()) {
        // The bytes written beyond the end (a gap in front of them is left
        // to the file system, which reads it as zeros).
        const std::size_t grows = std::min(reference::Bytes(c.stored).size(),
                                           reference::AfterStore(c.before, reference::Bytes(c.stored)).size() - c.before.size());
        for (std::uint64_t room : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{grows / 2}, std::uint64_t{grows - 1}}) {
            SCOPED_TRACE(std::string(c.name) + ", room for " + std::to_string(room) + " of " + std::to_string(grows) + " bytes");
            Write(c.before);
            TDiskSpace disk;
            TTitleDatabase db;
            OpenInto(db, {.space = &disk});
            db.Find(KeyOf(c.stored));
            const std::optional<std::uint64_t> damage = db.DamagedAt();
            Fill(db, c.stored);
            {
                SpaceLeft full(disk, room);
                EXPECT_FALSE(db.Store());
            }
            EXPECT_EQ(Contents(), c.before);
            EXPECT_EQ(db.DamagedAt(), damage);
            ASSERT_TRUE(db.Store()) << "room again";
            TTitleDatabase reader;
            OpenInto(reader);
            ASSERT_TRUE(reader.Find(KeyOf(c.stored)));
            EXPECT_EQ(Slot(reader, c.stored.trackCount + 1u), c.stored.slots.back());
        }
    }
}

// When not even cutting the file back works, the store fails and tells
// where the piece it left begins; the next store of the same disc finds
// that piece (its key arrived) and writes the record whole over it.
TEST_F(TitleDbFullDisk, APieceThatCannotBeCutBackIsToldAndMadeWholeByTheNextStore) {
    const std::string before = reference::Bytes({Numbered(0x00010000, 3), Numbered(0x00020000, 12)});
    const Record stored = Numbered(0x00040000, 12);
    Write(before);
    TDiskSpace disk;
    TTitleDatabase db;
    OpenInto(db, {.space = &disk});
    ASSERT_FALSE(db.Find(KeyOf(stored)));
    Fill(db, stored);
    {
        SpaceLeft full(disk, 100, true);
        EXPECT_FALSE(db.Store());
    }
    EXPECT_EQ(Contents(), before + reference::Bytes(stored).substr(0, 100));
    ASSERT_TRUE(db.DamagedAt());
    EXPECT_EQ(*db.DamagedAt(), before.size());
    ASSERT_TRUE(db.Store());
    EXPECT_EQ(Contents(), before + reference::Bytes(stored));
    TTitleDatabase reader;
    OpenInto(reader);
    EXPECT_TRUE(reader.Find(KeyOf(stored)));
    EXPECT_FALSE(reader.DamagedAt());
}

// Runs body in a child with a tmpfs of `size` mounted on `folder`, in a
// mount namespace of its own, so nothing outside sees it. The child's
// findings come back as text, empty when all was well; nothing when the
// mount cannot be made here (no privilege, no namespaces).
std::optional<std::string> OnASmallFileSystem(const std::string& folder, const char* size,
                                              const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        bool alone = ::unshare(CLONE_NEWNS) == 0;
        if (!alone && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // A user namespace of one's own may mount; it maps the user to itself.
            auto put = [](const char* file, const std::string& text) {
                int fd = ::open(file, O_WRONLY);
                bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                if (fd >= 0) ::close(fd);
                return ok;
            };
            alone = put("/proc/self/setgroups", "deny") &&
                    put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                    put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        if (!alone || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) != 0)
            ::_exit(77);
        const std::string findings = body();
        if (::write(report[1], findings.data(), findings.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string findings;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        findings.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) findings += "\nthe child ended badly";
    return findings;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file system of 256 KiB that the player's stores fill up, beside a file
// that takes most of it. Every store that fails leaves the file as it was;
// once that file is removed, the next 20 discs named are each found, and
// the manager lists every disc whose store succeeded.
TEST_F(TitleDbFullDisk, OnAFullFileSystemNoDiscIsLost) {
    const std::string folder = folder_.string(), path = path_;
    const std::optional<std::string> findings = OnASmallFileSystem(folder, "256k", [&] {
        std::string problems;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) problems += what + "\n";
            return ok;
        };
        const std::string filler = folder + "/filler";
        {
            std::ofstream(filler, std::ios::binary) << std::string(200 * 1024, 'x');
        }
        TTitleDatabase player;
        player.Init();
        if (!expect(player.Open(path.c_str()) == 0, "the database cannot be opened")) return problems;
        std::vector<Record> stored;
        auto name = [&](std::uint32_t disc) {
            const Record record = Numbered(0x00010000 + disc, 12);
            player.Find(KeyOf(record));
            Fill(player, record);
            const std::string before = ReadAll(path);
            const bool ok = player.Store();
            if (ok) stored.push_back(record);
            else expect(ReadAll(path) == before, "a failed store changed the file, disc " + std::to_string(disc));
            return ok;
        };
        std::uint32_t disc = 1;
        int failures = 0;
        // A record of 579 bytes at a time, the file system is full long
        // before 1000 of them.
        while (disc < 1000 && failures < 3) failures += !name(disc++);
        expect(failures == 3, "the file system never filled up");
        expect(!player.DamagedAt(), "a full disk left the file damaged");

        ::unlink(filler.c_str());
        for (int i = 0; i < 20; ++i) {
            const Record record = Numbered(0x00010000 + disc, 12);
            expect(name(disc++), "a store failed with room again");
            TTitleDatabase reader;
            reader.Init();
            reader.Open(path.c_str());
            expect(reader.Find(KeyOf(record)), "a disc stored with room again is not found");
        }
        TManagerDatabase manager;
        manager.Init();
        manager.Open(path.c_str());
        manager.Rewind();
        std::size_t listed = 0;
        manager.ReadEach([&] { ++listed; });
        expect(listed == stored.size(), "the manager lists " + std::to_string(listed) + " of " +
                                            std::to_string(stored.size()) + " discs stored");
        expect(!manager.DamagedAt(), "the manager meets damage");
        expect(ReadAll(path) == reference::Bytes(stored), "the file is not the stored discs back to back");
        return problems;
    });
    if (!findings) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(*findings, "");
}

}  // namespace
