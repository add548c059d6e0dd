// A saver on the manual clock, in a private home folder, with a drive whose
// answers the test sets: every command the saver sends is logged.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/harness.h"
#include "platform/mci.h"
#include "platform/profile.h"
#include "saver/password.h"
#include "saver/saver_ids.h"
#include "saver/saver_state.h"
#include "saver/saver_window.h"
#include "tests/common/program_fixture.h"

// The drive as the saver sees it. Positions are kept as the drive would
// answer in each time format.
struct ScriptedDrive : platform::MciBackend {
    DWORD Mode = MCI_MODE_STOP;
    DWORD Tmsf = MCI_MAKE_TMSF(1, 0, 0, 0);
    DWORD Msf = MCI_MAKE_MSF(0, 2, 0);
    DWORD Tracks = 4;
    DWORD DiscLength = MCI_MAKE_MSF(40, 0, 0);
    std::map<DWORD, DWORD> TrackLengths{{1, MCI_MAKE_MSF(3, 10, 0)}, {2, MCI_MAKE_MSF(4, 20, 0)}};
    bool Fails = false;  // every command fails, as with no device

    struct Sent {
        UINT message;
        DWORD flags;
        DWORD item;  // status item or time format
    };
    std::vector<Sent> Log;
    DWORD Format = MCI_FORMAT_MSF;

    DWORD SendCommand(UINT, UINT message, DWORD flags, void* params) override {
        if (Fails) return MCIERR_HARDWARE;
        switch (message) {
        case MCI_OPEN:
            static_cast<MCI_OPEN_PARMS*>(params)->wDeviceID = 7;
            Log.push_back({message, flags, 0});
            return 0;
        case MCI_SET: {
            auto* set = static_cast<MCI_SET_PARMS*>(params);
            Format = set->dwTimeFormat;
            Log.push_back({message, flags, set->dwTimeFormat});
            return 0;
        }
        case MCI_STATUS: {
            auto* status = static_cast<MCI_STATUS_PARMS*>(params);
            Log.push_back({message, flags, status->dwItem});
            status->dwReturn = Answer(*status, flags);
            return 0;
        }
        default:
            Log.push_back({message, flags, 0});
            return 0;
        }
    }

    DWORD Answer(const MCI_STATUS_PARMS& status, DWORD flags) const {
        switch (status.dwItem) {
        case MCI_STATUS_MODE: return Mode;
        case MCI_STATUS_POSITION: return Format == MCI_FORMAT_TMSF ? Tmsf : Msf;
        case MCI_STATUS_NUMBER_OF_TRACKS: return Tracks;
        case MCI_STATUS_LENGTH:
            if (flags & MCI_TRACK) {
                auto it = TrackLengths.find(status.dwTrack);
                return it == TrackLengths.end() ? 0 : it->second;
            }
            return DiscLength;
        default: return 0;
        }
    }

    // The disc position in seconds, in both formats at once.
    void At(BYTE track, BYTE minutes, BYTE seconds, int discSeconds) {
        Tmsf = MCI_MAKE_TMSF(track, minutes, seconds, 0);
        Msf = MCI_MAKE_MSF(static_cast<BYTE>(discSeconds / 60), static_cast<BYTE>(discSeconds % 60), 0);
    }
};

// What the settings file holds for a typed password (of which only the
// first 20 characters count).
inline std::string Encoded(const std::string& plain) {
    char text[saver::PasswordBuffer] = "";
    plain.copy(text, saver::MaxPassword);
    saver::EncodePassword(text);
    return text;
}

class SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.emplace("saver");
        root_ = folders_->Home();
        saver::IgnoreFirstMove = false;
        saver::PasswordViolation = false;
        drive_ = std::make_shared<ScriptedDrive>();
        platform::SetMciBackend(drive_);
        cursorAtStart_ = CursorCount();
    }
    void TearDown() override {
        saver_.reset();
        platform::SetMciBackend(nullptr);
        folders_.reset();
    }

    TSaverWindow& Start() {
        saver_ = StartProgram<TSaverWindow>(h_);
        return *saver_;
    }
    HWND Saver() const { return saver_ ? saver_->Handle() : 0; }
    bool SaverAlive() const { return saver_ && IsWindow(saver_->Handle()); }

    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        SendMessage(Saver(), message, wParam, lParam);
        h_.Pump();
    }
    void MoveTo(int x, int y) {
        Send(WM_MOUSEMOVE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
    }
    void MoveAway(int by = 5) {
        POINT start = saver_->StartCursorPosition();
        MoveTo(start.x + by, start.y + by);
    }

    // The pointer's show count: below zero the pointer is hidden.
    static int CursorCount() {
        ShowCursor(FALSE);
        return ShowCursor(TRUE);
    }

    void Protect(const char* value = "1") {
        WritePrivateProfileString(saver::SaverSection, saver::ProtectedKey, value, saver::SettingsFile);
    }
    void StorePassword(const char* encoded) {
        WritePrivateProfileString(saver::PasswordSection, saver::PasswordKey, encoded, saver::SettingsFile);
    }
    std::string Setting(const char* section, const char* key) const {
        return platform::ReadProfileString(section, key, "<none>", saver::SettingsFile);
    }

    std::optional<PrivateFolders> folders_;
    std::filesystem::path root_;  // the home folder
    platform::Harness h_;
    std::shared_ptr<ScriptedDrive> drive_;
    std::unique_ptr<TSaverWindow> saver_;
    int cursorAtStart_ = 0;
};
