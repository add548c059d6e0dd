// A folder of xmcd files: finding a disc's file, writing ours beside others',
// and the list of tables of contents the player keeps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "cddb/collection.h"
#include "cddb/toc_file.h"

namespace fs = std::filesystem;
using cddb::TToc;

namespace {

const TToc Disc{{150, 18000, 35000}, 50000};  // id 18029803
// Another disc with the same id: the same start seconds, track counts and
// length, but other frames.
const TToc Twin{{150, 18010, 35010}, 50000};

std::string FileFor(const TToc& toc, const std::string& title) {
    return cddb::WriteXmcd(toc, {"Artist", title, {"One", "Two", "Three"}});
}

class CddbFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cddb-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // A FIFO that is opened by mistake holds the test for good: the
        // alarm ends it as a failure instead.
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        fs::remove_all(folder);
    }

    void Put(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& relative) {
        std::ifstream in(folder / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string FoundTitle(const TToc& toc) {
        auto names = cddb::FindInCollection(folder, toc);
        return names ? names->Title : "(none)";
    }

    fs::path folder;
};

}  // namespace

TEST_F(CddbFolder, FindsTheFileByIdAndOffsetsInTheFolderOrAGenreFolder) {
    EXPECT_EQ(FoundTitle(Disc), "(none)");
    Put("rock/18029803", FileFor(Disc, "In rock"));
    EXPECT_EQ(FoundTitle(Disc), "In rock");
    Put("18029803", FileFor(Disc, "Flat"));
    EXPECT_EQ(FoundTitle(Disc), "Flat") << "the folder itself comes first";
    EXPECT_EQ(FoundTitle(TToc{{150, 18000, 35000}, 50100}), "(none)") << "another length is another disc";
}

TEST_F(CddbFolder, AFileWithTheSameIdButOtherOffsetsIsNoMatch) {
    Put("18029803", FileFor(Twin, "Twin"));
    Put("blues/18029803", "DTITLE=No offsets / at all\n");
    Put("misc/18029803", FileFor(Disc, "Right one"));
    fs::create_directories(folder / "jazz" / "18029803");  // a folder, not a file
    EXPECT_EQ(FoundTitle(Disc), "Right one");
    EXPECT_EQ(FoundTitle(Twin), "Twin");
    fs::remove(folder / "misc" / "18029803");
    EXPECT_EQ(FoundTitle(Disc), "(none)");
    EXPECT_FALSE(cddb::FindInCollection(folder / "missing", Disc));
}

TEST_F(CddbFolder, WritesNewFilesReplacesOursAndKeepsOthers) {
    EXPECT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "First", {}}), cddb::TWriteResult::Written);
    EXPECT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "Second", {}}), cddb::TWriteResult::Replaced);
    EXPECT_EQ(FoundTitle(Disc), "Second");

    std::string theirs = "# xmcd\n# Submitted via: grip\nDTITLE=Their / Names\n";
    Put("0b01ae02", theirs);
    EXPECT_EQ(cddb::WriteToCollection(folder, {{150, 18900}, 32400}, {"A", "Mine", {}}), cddb::TWriteResult::KeptOthers);
    EXPECT_EQ(Read("0b01ae02"), theirs);
    EXPECT_EQ(cddb::WriteToCollection(folder / "missing", Disc, {}), cddb::TWriteResult::Failed);
    EXPECT_FALSE(fs::exists(folder / "18029803.tmp"));
}

TEST_F(CddbFolder, TheTocListAddsEachDiscOnceAndSkipsDamagedLines) {
    fs::path list = folder / cddb::TocFileName;
    ASSERT_TRUE(cddb::RecordToc(list, Disc));
    ASSERT_TRUE(cddb::RecordToc(list, Disc));
    EXPECT_EQ(cddb::ReadTocFile(list), std::vector<TToc>{Disc});

    std::ofstream(list, std::ios::app) << "garbage\n150 100 2000\n150 x 900\n\n" << std::string(5000, '7') << "\n150 90";
    ASSERT_TRUE(cddb::RecordToc(list, Twin));
    EXPECT_EQ(cddb::ReadTocFile(list), (std::vector<TToc>{Disc, Twin})) << "the cut line stays apart from the new one";
    EXPECT_FALSE(cddb::RecordToc(list, TToc{{}, 0}));
}

TEST_F(CddbFolder, EachReplacementRaisesTheRevision) {
    ASSERT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "First", {}}), cddb::TWriteResult::Written);
    EXPECT_EQ(cddb::ReadXmcd(Read("18029803")).Revision, 0u);
    EXPECT_NE(Read("18029803").find("\n# Revision: 0\n"), std::string::npos);
    for (std::uint32_t revision : {1u, 2u}) {
        ASSERT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "Again", {}}), cddb::TWriteResult::Replaced);
        EXPECT_NE(Read("18029803").find("\n# Revision: " + std::to_string(revision) + "\n"), std::string::npos);
    }
    // One of ours edited by hand to a high revision goes on from there.
    std::string edited = Read("18029803");
    edited.replace(edited.find("# Revision: 2"), 13, "# Revision: 41");
    Put("18029803", edited);
    ASSERT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "Later", {}}), cddb::TWriteResult::Replaced);
    EXPECT_EQ(cddb::ReadXmcd(Read("18029803")).Revision, 42u);
}

// Another user with write access to a shared folder plants names in it.
TEST_F(CddbFolder, APlantedLinkOrFifoIsNeitherWrittenThroughNorWaitedOn) {
    Put("victim", "private");
    ::chmod((folder / "victim").c_str(), 0600);
    struct Planted {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const Planted cases[] = {
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(folder / "victim", at); }},
        {"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
        {"link to a device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }},
    };
    for (const Planted& planted : cases) {
        SCOPED_TRACE(planted.what);
        // Under the temporary name the old writer used: no effect at all.
        planted.plant(folder / "18029803.tmp");
        EXPECT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "Mine", {}}), cddb::TWriteResult::Written);
        EXPECT_EQ(FoundTitle(Disc), "Mine");
        fs::remove(folder / "18029803");
        fs::remove(folder / "18029803.tmp");
        // Under the disc's own name: not written, and left as it is.
        planted.plant(folder / "18029803");
        auto before = fs::symlink_status(folder / "18029803").type();
        EXPECT_EQ(cddb::WriteToCollection(folder, Disc, {"A", "Mine", {}}), cddb::TWriteResult::Failed);
        EXPECT_EQ(fs::symlink_status(folder / "18029803").type(), before);
        EXPECT_EQ(FoundTitle(Disc), "(none)");
        fs::remove(folder / "18029803");
        EXPECT_EQ(Read("victim"), "private");
    }
    // Nothing of ours left behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CddbFolder, ATocListThatIsNoRegularFileIsLeftAloneAndALinkToOneIsFollowed) {
    fs::path list = folder / cddb::TocFileName;
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    EXPECT_TRUE(cddb::ReadTocFile(list).empty());
    EXPECT_FALSE(cddb::RecordToc(list, Disc));
    EXPECT_TRUE(fs::is_fifo(list));
    fs::remove(list);

    // The user's own list kept elsewhere through a link stays a link.
    fs::create_directory(folder / "kept");
    fs::create_symlink(fs::path("kept") / "tocs", list);
    ASSERT_TRUE(cddb::RecordToc(list, Disc));
    ASSERT_TRUE(cddb::RecordToc(list, Twin));
    EXPECT_TRUE(fs::is_symlink(list));
    EXPECT_EQ(cddb::ReadTocFile(folder / "kept" / "tocs"), (std::vector<TToc>{Disc, Twin}));
}
