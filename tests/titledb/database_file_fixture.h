// A fresh database file in a private temporary folder for each test.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/titledb/reference_writer.h"
#include "titledb/title_database.h"

inline TDiscKey KeyOf(const reference::Record& record) { return {record.discLength, record.trackCount}; }

// Types a whole record into the database the way the player's editor does.
inline void Fill(TTitleDatabase& db, const reference::Record& record) {
    for (unsigned i = 0; i < record.slots.size(); ++i) db.SetSlot(i, record.slots[i].c_str());
}

class DatabaseFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "titledb-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = (folder_ / "SORVAN.RCD").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& bytes) const {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Write(const std::vector<reference::Record>& records) const { Write(reference::Bytes(records)); }

    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    template <typename Database>
    void OpenInto(Database& db, const titledb::TRecordFileOptions& options = {}) const {
        db.Init();
        ASSERT_EQ(db.Open(path_.c_str(), options), 0);
    }

    static std::string Slot(const TTitleDatabase& db, unsigned index) {
        char text[64];
        std::fill(std::begin(text), std::end(text), '\x7f');
        db.GetSlot(index, text);
        return text[0] == '\x7f' ? "<untouched>" : std::string(text);
    }

    std::filesystem::path folder_;
    std::string path_;
};
