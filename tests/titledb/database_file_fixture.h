// A fresh database file in a private temporary folder for each test.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/titledb/reference_writer.h"
#include "titledb/title_database.h"

// Enough records of 20 tracks that a delete moves or copies several chunks.
inline std::vector<reference::Record> ManyDiscs(std::uint32_t count) {
    std::vector<reference::Record> records;
    for (std::uint32_t i = 1; i <= count; ++i) records.push_back(reference::Numbered(0x00010000 + i, 20));
    return records;
}

// The records as they stand once record `number` (1-based) is deleted.
inline std::vector<reference::Record> Without(std::vector<reference::Record> records, std::size_t number) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(number - 1));
    return records;
}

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
