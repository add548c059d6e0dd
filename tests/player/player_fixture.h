// A player on the simulated drive and the manual clock, in a private home
// and data folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cdaudio/testing/test_drive.h"
#include "platform/files.h"
#include "platform/harness.h"
#include "player/window/player_dialog.h"
#include "tests/common/program_fixture.h"
#include "titledb/title_database.h"

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.emplace("player");
        // Answered beforehand, as a user who said no: the player would ask
        // whether to look names up on the internet for every unknown disc.
        std::ofstream(Home() / "SORVAN.INI") << "[Names]\nOnline=0\n";
    }
    void TearDown() override {
        player_.reset();
        cdaudio::UninstallDrive();
        folders_.reset();
    }

    std::filesystem::path Home() const { return folders_->Home(); }
    std::filesystem::path Data() const { return folders_->Data(); }
    void HideShippedFiles() { folders_->HideShippedFiles(); }
    // Texts stored for a disc before the player starts, as the editor stores
    // them: by slot, 0 the title, 1 ... n the tracks, n + 1 the artist.
    static void StoreSlots(TDiscKey key, const std::map<unsigned, std::string>& texts) {
        TTitleDatabase db;
        db.Init();
        db.Open("SORVAN.RCD");
        db.Find(key);
        for (const auto& [slot, text] : texts) db.SetSlot(slot, text.c_str());
        ASSERT_TRUE(db.Store());
    }
    std::string Rcd() const {
        std::ifstream in(Data() / "SORVAN.RCD", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The slot texts of the first record in the database.
    std::vector<std::string> StoredSlots() const {
        std::string file = Rcd();
        std::vector<std::string> texts;  // not "slots": a test may see Qt's macro of that name
        if (file.size() < 5) return texts;
        size_t count = static_cast<unsigned char>(file[4]) + 2u;
        for (size_t i = 0; i < count && 5 + 41 * (i + 1) <= file.size(); ++i) texts.emplace_back(file.c_str() + 5 + 41 * i);
        return texts;
    }

    void InsertDisc(cdaudio::SimDisc disc) {
        drive_ = cdaudio::InstallLocalDrive(cdaudio::DriveConfig::Sim(std::move(disc)));
        h_.AddClockFollower([drive = drive_](uint64_t now) { drive->AdvanceTo(now); });
    }
    static cdaudio::SimDisc Disc(std::initializer_list<const char*> lengths) {
        return cdaudio::SimDisc::FromLengths(std::vector<std::string>(lengths.begin(), lengths.end()));
    }
    static cdaudio::SimDisc Tracks(int count, const char* length = "03:00") {
        std::vector<std::string> lengths(static_cast<size_t>(count), length);
        return cdaudio::SimDisc::FromLengths(lengths);
    }

    TPlayerDialog& Start() {
        player_ = StartProgram<TPlayerDialog>(h_);
        return *player_;
    }
    // A known disc, so the editor stays out of the way.
    void StartStopped(cdaudio::SimDisc disc) {
        InsertDisc(std::move(disc));
        Start();
        Wait(400);
        ShowWindow(Editor(), SW_HIDE);
    }
    BYTE DriveTrack() const { return MCI_TMSF_TRACK(drive_->Position()); }
    void Wait(int ms) { h_.Advance(std::chrono::milliseconds(ms)); }
    void Press(int id) {
        SendMessage(player_->Handle(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        h_.Pump();
    }

    std::string Text(HWND window, int id = 0) const {
        char text[128] = "";
        GetWindowText(id ? GetDlgItem(window, id) : window, text, sizeof text);
        return text;
    }
    std::string Text(int id) const { return Text(player_->Handle(), id); }
    std::string Caption() const { return Text(player_->Handle()); }
    HWND Editor() const { return player_->InfoEditor()->Handle(); }

    platform::Harness h_;
    std::shared_ptr<cdaudio::LocalDrive> drive_;
    std::unique_ptr<TPlayerDialog> player_;

private:
    std::optional<PrivateFolders> folders_;
};
