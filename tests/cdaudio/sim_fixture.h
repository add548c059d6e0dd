// An in-process simulated drive on a manual clock, opened the way the player
// opens it, with every notification recorded.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "cdaudio/testing/test_drive.h"

namespace cdaudio::testing {

constexpr HWND kWindow = 77;

// Nothing is set up before a test calls Install: until then `drive` is null and `device` is 0.
class SimDrive : public ::testing::Test {
protected:
    void TearDown() override {
        // The sink captures this fixture, so it has to be gone before the fixture is destroyed.
        platform::SetMciNotifySink(nullptr);
        UninstallDrive();
    }

    // May be called again within a test: the clock, the notes and the default device all start
    // afresh.
    void Install(SimDisc disc) {
        now = 0;
        notes.clear();
        drive = InstallLocalDrive(DriveConfig::Sim(std::move(disc)));
        platform::SetMciNotifySink([this](HWND window, WPARAM code, UINT id) { notes.push_back({window, code, id}); });
        device = OpenDevice();
    }

    // Leaves `device` alone, so a test can hold a second instance by passing the returned id to
    // Play, Status or Position.
    UINT OpenDevice(DWORD format = MCI_FORMAT_TMSF) {
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "CDAUDIO";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open), 0u);
        MCI_SET_PARMS set;
        set.dwTimeFormat = format;
        EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set), 0u);
        return open.wDeviceID;
    }

    // `from` and `to` count only when `flags` has MCI_FROM and MCI_TO. An `id` of 0 means the
    // device Install opened.
    DWORD Play(DWORD flags, DWORD from = 0, DWORD to = 0, UINT id = 0) {
        MCI_PLAY_PARMS play;
        play.dwCallback = kWindow;
        play.dwFrom = from;
        play.dwTo = to;
        return mciSendCommand(id ? id : device, MCI_PLAY, flags, &play);
    }

    DWORD Simple(UINT message) {
        MCI_GENERIC_PARMS generic;
        return mciSendCommand(device, message, MCI_WAIT, &generic);
    }

    // The answer of a status query, or `untouched` when it failed.
    std::pair<DWORD, DWORD> Status(DWORD item, DWORD track = 0, UINT id = 0, DWORD untouched = 0xDEADBEEF) {
        MCI_STATUS_PARMS status;
        status.dwItem = item;
        status.dwTrack = track;
        status.dwReturn = untouched;
        DWORD flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
        DWORD result = mciSendCommand(id ? id : device, MCI_STATUS, flags, &status);
        return {result, status.dwReturn};
    }
    // Drops the result code, so a failed query shows up as 0xDEADBEEF.
    DWORD Mode() { return Status(MCI_STATUS_MODE).second; }
    DWORD Position(UINT id = 0) { return Status(MCI_STATUS_POSITION, 0, id).second; }

    // Moves in small steps and cuts the last one to land exactly on the end: Advance(500) from 0
    // calls AdvanceTo with 200, 400 and 500. A `step` of 0 would loop forever.
    void Advance(uint64_t ms, uint64_t step = 200) {
        for (uint64_t end = now + ms; now < end;) {
            now = std::min(end, now + step);
            drive->AdvanceTo(now);
        }
    }

    std::vector<WPARAM> Codes() const {
        std::vector<WPARAM> codes;
        for (const auto& note : notes) codes.push_back(note.code);
        return codes;
    }

    struct Note {
        HWND window;
        WPARAM code;
        UINT id;
    };
    std::shared_ptr<LocalDrive> drive;
    std::vector<Note> notes;
    UINT device = 0;
    uint64_t now = 0;
};

}  // namespace cdaudio::testing
