// The manager on a database written by an independent writer of the format,
// in a private folder that is the current directory, under the test harness.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/manager_dialog.h"
#include "manager/manager_ids.h"
#include "platform/harness.h"
#include "platform/harness_input.h"
#include "platform/msgbox.h"
#include "tests/common/program_fixture.h"
#include "tests/titledb/reference_writer.h"

using reference::Record;

// A disc of the fixtures: title, track names, artist.
inline Record Disc(std::uint32_t key, std::string title, std::vector<std::string> tracks, std::string artist) {
    Record record{key, static_cast<std::uint8_t>(tracks.size()), {std::move(title)}};
    for (auto& track : tracks) record.slots.push_back(std::move(track));
    record.slots.push_back(std::move(artist));
    return record;
}

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.emplace("manager");
        folder_ = folders_->Data();
    }
    void TearDown() override {
        manager_.reset();
        folders_.reset();
    }

    void Write(const std::vector<Record>& records) const {
        std::ofstream(Database(), std::ios::binary | std::ios::trunc) << reference::Bytes(records);
    }
    std::string Contents() const { return Read(Database()); }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path Database() const { return folder_ / "SORVAN.RCD"; }

    TManagerDialog& Start() {
        manager_ = StartProgram<TManagerDialog>(h_);
        return *manager_;
    }
    HWND Window() const { return manager_->Handle(); }

    std::vector<std::string> Lines(int list) const {
        std::vector<std::string> lines;
        LRESULT count = SendDlgItemMessage(Window(), list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = "";
            SendDlgItemMessage(Window(), list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        return lines;
    }
    std::string Selected(int list) const {
        LRESULT index = SendDlgItemMessage(Window(), list, LB_GETCURSEL, 0, 0);
        if (index == LB_ERR) return "<none>";
        return Lines(list).at(static_cast<size_t>(index));
    }

    // What the user does: select a line (the list tells its owner), double-
    // click it, press a button.
    void Select(int list, const std::string& line) {
        auto lines = Lines(list);
        auto at = std::find(lines.begin(), lines.end(), line);
        ASSERT_NE(at, lines.end()) << line;
        SendDlgItemMessage(Window(), list, LB_SETCURSEL, static_cast<WPARAM>(at - lines.begin()), 0);
        Notify(list, LBN_SELCHANGE);
    }
    // The same with the mouse, through the list box itself.
    void Click(int list, const std::string& line) {
        auto lines = Lines(list);
        auto at = std::find(lines.begin(), lines.end(), line);
        ASSERT_NE(at, lines.end()) << line;
        platform::ClickLine(h_, GetDlgItem(Window(), list), static_cast<int>(at - lines.begin()));
    }
    void DoubleClick(int list, const std::string& line) {
        Select(list, line);
        Notify(list, LBN_DBLCLK);
    }
    void Notify(int list, WORD code) {
        SendMessage(Window(), WM_COMMAND, MAKELONG(static_cast<WORD>(list), code),
                    static_cast<LPARAM>(GetDlgItem(Window(), list)));
        h_.Pump();
    }
    void Press(int id) {
        SendMessage(Window(), WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED), 0);
        h_.Pump();
    }

    // "Find Track" with text typed into the search box, then OK or Cancel.
    void Find(const std::string& text, int button = IDOK) {
        h_.OnModal([this, text, button](HWND box) {
            searchBoxCaption_ = std::string(64, '\0');
            searchBoxCaption_.resize(static_cast<size_t>(GetWindowText(box, searchBoxCaption_.data(), 64)));
            h_.Type(GetDlgItem(box, manager::IdSearchText), text);
            SendMessage(box, WM_COMMAND, MAKELONG(static_cast<WORD>(button), BN_CLICKED), 0);
        });
        Press(manager::IdFindTrack);
    }

    // "Create", the save dialog answered with path; what the file holds then.
    std::string ExportTo(const std::filesystem::path& path) {
        h_.SetSaveFileAnswer(path.string());
        h_.ClearMessageBoxes();
        Press(manager::IdCreate);
        return Read(path);
    }

    platform::Harness h_;
    std::unique_ptr<TManagerDialog> manager_;
    std::filesystem::path folder_;  // the data folder, the current directory
    std::string searchBoxCaption_;

private:
    std::optional<PrivateFolders> folders_;
};

using Texts = std::vector<std::string>;
