// A folder of xmcd files: finding a disc's file, writing ours beside others',
// and the list of tables of contents the player keeps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
    }
    void TearDown() override { fs::remove_all(folder); }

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
