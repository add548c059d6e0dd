// The device's MCI behaviour on the simulated drive and a manual clock.
#include "tests/cdaudio/sim_fixture.h"

#include "cdaudio/engine/engine.h"
#include "cdaudio/engine/sim_disc.h"
#include "cdaudio/engine/timecode.h"

namespace cdaudio::testing {
namespace {

// The track sits in the lowest byte, so Tmsf(1, 0, 0) equals the plain number 1. That is why the
// tests can pass a bare track number to Play.
constexpr DWORD Tmsf(BYTE t, BYTE m, BYTE s, BYTE f = 0) { return MCI_MAKE_TMSF(t, m, s, f); }

// The common disc has three tracks of ten seconds: 750 sectors each, starting at 0, 750 and 1500,
// with the lead-out at 2250.
class CdAudioEngine : public SimDrive {
protected:
    void SetUp() override { Install(SimDisc::FromLengths({"00:10", "00:10", "00:10"})); }
};

TEST_F(CdAudioEngine, PlayToTheEndOfTheDiscGivesExactlyOneSuccess) {
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
    EXPECT_EQ(Mode(), MCI_MODE_PLAY);
    // The disc lasts 30 seconds, so this stops 100 ms short of the end and no notification may
    // have come yet.
    Advance(29'900);
    EXPECT_TRUE(notes.empty());
    Advance(5'000);
    ASSERT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(notes[0].window, kWindow);
    EXPECT_EQ(notes[0].id, device);
    EXPECT_EQ(Mode(), MCI_MODE_STOP);
    // More time after the end must not bring a second success.
    Advance(5'000);
    EXPECT_EQ(notes.size(), 1u);
}

TEST_F(CdAudioEngine, PositionAdvancesAcrossTrackBoundaries) {
    ASSERT_EQ(Play(MCI_FROM, Tmsf(1, 0, 8)), 0u);
    Advance(1'000);
    EXPECT_EQ(Position(), Tmsf(1, 0, 9));
    Advance(1'500);
    // Eight seconds plus 2.5 played is 10.5. Half a second is 37.5 frames, and the position gives
    // whole frames, rounded down to 37.
    EXPECT_EQ(Position(), Tmsf(2, 0, 0, 37));  // 10.5 s into the disc
    Advance(10'000);
    EXPECT_EQ(Position(), Tmsf(3, 0, 0, 37));
}

// One combination of flags for a play started from the same paused position. An msToEnd of 0 means
// that the play is over by the time the command returns.
struct PlayCase {
    const char* name;
    DWORD flags;
    DWORD from, to;
    DWORD expectStart;   // position right after the play
    uint64_t msToEnd;    // when the success arrives
    DWORD expectEnd;
};

// Without MCI_FROM the play goes on from the paused position, 14 seconds into the disc: 6 seconds
// to track 3, or 16 to the end. A finished play rests at its end point, which at the end of the
// disc reads as track 3, 0:10.
TEST_F(CdAudioEngine, PlayFromAndToInEveryCombination) {
    // Before each play the drive is paused at track 2, 0:04.
    const PlayCase cases[] = {
        {"from and to", MCI_FROM | MCI_TO, Tmsf(1, 0, 2), Tmsf(2, 0, 0), Tmsf(1, 0, 2), 8'000, Tmsf(2, 0, 0)},
        {"from alone", MCI_FROM, Tmsf(3, 0, 5), 0, Tmsf(3, 0, 5), 5'000, Tmsf(3, 0, 10)},
        {"to alone", MCI_TO, 0, Tmsf(3, 0, 0), Tmsf(2, 0, 4), 6'000, Tmsf(3, 0, 0)},
        {"neither", 0, 0, 0, Tmsf(2, 0, 4), 16'000, Tmsf(3, 0, 10)},
        {"from equals to", MCI_FROM | MCI_TO, Tmsf(2, 0, 1), Tmsf(2, 0, 1), Tmsf(2, 0, 1), 0, Tmsf(2, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Play(MCI_FROM, Tmsf(2, 0, 4)), 0u);
        ASSERT_EQ(Simple(MCI_PAUSE), 0u);
        ASSERT_EQ(Mode(), MCI_MODE_PAUSE);
        // Drops what the round before left, so that the codes checked below come from this play
        // alone.
        notes.clear();
        ASSERT_EQ(Play(c.flags | MCI_NOTIFY, c.from, c.to), 0u);
        // With from equal to to there is no time in which the start could be seen, and the success
        // is already there.
        if (c.msToEnd > 0) {
            EXPECT_EQ(Position(), c.expectStart);
            Advance(c.msToEnd - 100, 100);
            EXPECT_TRUE(notes.empty());
            Advance(100);
        }
        EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        EXPECT_EQ(Position(), c.expectEnd);
        EXPECT_EQ(Mode(), MCI_MODE_STOP);
    }
}

// The device server sleeps until the engine says its play ends: that time
// must be the first millisecond at which AdvanceTo ends it, neither later
// (a late notification) nor earlier (a wake-up that finds nothing to do).
TEST(CdAudioEnginePlayEnd, PlayEndsAtIsTheFirstMillisecondThatEndsThePlay) {
    // Records what the engine reports. The end sector passed to Played is exclusive: one second
    // from the start of the disc gives 75.
    struct Events : EngineEvents {
        std::vector<WPARAM> codes;
        uint32_t playedTo = 0;
        void Notify(UINT, HWND, WPARAM code) override { codes.push_back(code); }
        void Played(uint32_t, uint32_t to, DWORD) override { playedTo = to; }
        void TrayRequested(bool) override {}
    };
    // A sector lasts 13.33 ms and the end is rounded up to a whole millisecond. One sector started
    // at 1234 ends at 1247.33, so at 1248. 76 sectors started at 7 end at 1020.33, so at 1021,
    // with the end at sector 150 + 76 = 226.
    struct Case {
        uint64_t startMs;
        DWORD flags, from, to;
        uint64_t endsAt;
        uint32_t endFrame;
    } const cases[] = {
        {0, MCI_FROM | MCI_TO, Tmsf(1, 0, 0), Tmsf(1, 0, 1), 1'000, 75},            // a whole second
        {1'234, MCI_FROM | MCI_TO, Tmsf(2, 0, 0), Tmsf(2, 0, 0, 1), 1'248, 751},    // one sector: 13.3 ms
        {7, MCI_FROM | MCI_TO, Tmsf(1, 0, 2), Tmsf(1, 0, 3, 1), 1'021, 226},        // 76 sectors: 1013.3 ms
        {500, MCI_FROM, Tmsf(3, 0, 9), 0, 1'500, 2'250},                           // to the end of the disc
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endsAt);
        Events events;
        Engine engine(events);
        engine.SetMedia({false, true, true, SimDisc::FromLengths({"00:10", "00:10", "00:10"}).toc});
        MCI_OPEN_PARMS open{};
        ASSERT_EQ(engine.Command(0, MCI_OPEN, 0, &open), 0u);
        // No end time is given while nothing plays; the same is checked once the play is over.
        EXPECT_FALSE(engine.PlayEndsAtMs());
        engine.AdvanceTo(c.startMs);
        MCI_PLAY_PARMS play{};
        play.dwFrom = c.from;
        play.dwTo = c.to;
        ASSERT_EQ(engine.Command(open.wDeviceID, MCI_PLAY, c.flags | MCI_NOTIFY, &play), 0u);
        EXPECT_EQ(engine.PlayEndsAtMs(), c.endsAt);
        // Advancing halfway must leave the end time as it was. Were it worked out anew from a
        // rounded position, it could drift and a sleeping server would wake at the wrong time.
        engine.AdvanceTo((c.startMs + c.endsAt) / 2);
        EXPECT_EQ(engine.PlayEndsAtMs(), c.endsAt) << "moved by an advance in between";
        // The two advances pin the end from both sides: still playing one millisecond before it,
        // finished with one success exactly at it.
        engine.AdvanceTo(c.endsAt - 1);
        EXPECT_TRUE(engine.Playing());
        EXPECT_TRUE(events.codes.empty());
        engine.AdvanceTo(c.endsAt);
        EXPECT_FALSE(engine.Playing());
        EXPECT_EQ(events.codes, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        EXPECT_EQ(events.playedTo, c.endFrame);
        EXPECT_FALSE(engine.PlayEndsAtMs());
    }
}

// Checks which code a waiting notification gets when its play does not run out: superseded if
// another play takes over, aborted if the play is stopped, paused or ejected.
TEST_F(CdAudioEngine, ReplacedPlayIsSupersededAndStopPauseEjectAbort) {
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 2), 0u);
    EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_SUPERSEDED});
    ASSERT_EQ(Play(MCI_FROM, 3), 0u);  // no notification asked: the previous one is still superseded
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUPERSEDED}));
    // Pausing counts as an abort here just as stopping does: the notification is used up and does
    // not wait for the play to go on.
    for (UINT message : {MCI_STOP, MCI_PAUSE}) {
        notes.clear();
        ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
        EXPECT_EQ(Simple(message), 0u);
        EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    }
    notes.clear();
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
    MCI_SET_PARMS set;
    EXPECT_EQ(mciSendCommand(device, MCI_SET, MCI_SET_DOOR_OPEN | MCI_WAIT, &set), 0u);
    EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    EXPECT_EQ(Mode(), MCI_MODE_OPEN);
    EXPECT_EQ(mciSendCommand(device, MCI_SET, MCI_SET_DOOR_CLOSED | MCI_WAIT, &set), 0u);
    EXPECT_EQ(Mode(), MCI_MODE_STOP);
    // After the tray has been opened and closed the position is back at the start of track 1, not
    // where the play broke off.
    EXPECT_EQ(Position(), Tmsf(1, 0, 0));
}

TEST_F(CdAudioEngine, LengthsAreMsfAndPositionsFollowEachInstancesFormat) {
    // A second instance on the same drive. Both see the same playback, but each gives and takes
    // positions in its own format.
    UINT msfDevice = OpenDevice(MCI_FORMAT_MSF);
    // The first device uses TMSF for positions, yet lengths come as MSF for it too, because a
    // length has no track to name.
    EXPECT_EQ(Status(MCI_STATUS_LENGTH), std::make_pair(0u, MCI_MAKE_MSF(0, 30, 0)));
    EXPECT_EQ(Status(MCI_STATUS_LENGTH, 2), std::make_pair(0u, MCI_MAKE_MSF(0, 10, 0)));
    EXPECT_EQ(Status(MCI_STATUS_NUMBER_OF_TRACKS), std::make_pair(0u, DWORD{3}));
    EXPECT_EQ(Status(MCI_STATUS_LENGTH, 0, msfDevice), std::make_pair(0u, MCI_MAKE_MSF(0, 30, 0)));
    // With a track, the position is where that track starts; MSF counts from
    // the start of the program area, so track 1 starts at 00:00:00.
    EXPECT_EQ(Status(MCI_STATUS_POSITION, 1, msfDevice), std::make_pair(0u, MCI_MAKE_MSF(0, 0, 0)));
    EXPECT_EQ(Status(MCI_STATUS_POSITION, 3, msfDevice), std::make_pair(0u, MCI_MAKE_MSF(0, 20, 0)));
    EXPECT_EQ(Status(MCI_STATUS_POSITION, 2), std::make_pair(0u, Tmsf(2, 0, 0)));
    EXPECT_EQ(Status(MCI_STATUS_POSITION, 4).first, MCIERR_OUTOFRANGE);

    // Track 3 starts 20 seconds in, so 25 seconds and 10 frames on the disc is 5 seconds and 10
    // frames into track 3.
    ASSERT_EQ(Play(MCI_FROM, MCI_MAKE_MSF(0, 25, 10), 0, msfDevice), 0u);
    EXPECT_EQ(Position(), Tmsf(3, 0, 5, 10));
    EXPECT_EQ(Position(msfDevice), MCI_MAKE_MSF(0, 25, 10));
    Advance(2'000);
    EXPECT_EQ(Position(), Tmsf(3, 0, 7, 10));
    EXPECT_EQ(Position(msfDevice), MCI_MAKE_MSF(0, 27, 10));
}

TEST_F(CdAudioEngine, BadPositionsAndTimeFormatsAreRefused) {
    EXPECT_EQ(Play(MCI_FROM, Tmsf(4, 0, 0)), MCIERR_OUTOFRANGE);      // no track 4
    EXPECT_EQ(Play(MCI_FROM, Tmsf(0, 0, 0)), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Play(MCI_FROM, Tmsf(3, 0, 10)), MCIERR_OUTOFRANGE);     // the lead-out itself
    EXPECT_EQ(Play(MCI_FROM, Tmsf(1, 0, 60)), MCIERR_OUTOFRANGE);     // 60 seconds is no time
    EXPECT_EQ(Play(MCI_FROM | MCI_TO, Tmsf(2, 0, 0), Tmsf(1, 0, 5)), MCIERR_OUTOFRANGE);
    // The refused plays above must not have started anything.
    EXPECT_EQ(Mode(), MCI_MODE_STOP);
    MCI_SET_PARMS set;
    set.dwTimeFormat = 0;  // milliseconds are not offered
    EXPECT_NE(mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    // An id that was not opened, in contrast to the refused formats and positions on a valid
    // device.
    EXPECT_EQ(mciSendCommand(device + 100, MCI_STOP, 0, nullptr), MCIERR_INVALID_DEVICE_ID);
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "waveaudio";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open), MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(CdAudioEngine, StatusThatCannotBeAnsweredFailsAndLeavesTheAnswerAlone) {
    // The value 0xDEADBEEF still standing after a failure shows that the command wrote no answer,
    // so a caller's buffer keeps what it held.
    EXPECT_EQ(Status(MCI_STATUS_LENGTH, 9), std::make_pair(MCIERR_OUTOFRANGE, DWORD{0xDEADBEEF}));
    EXPECT_NE(Status(99).first, 0u);
    EXPECT_EQ(Status(99).second, 0xDEADBEEFu);
    drive->OpenTray();
    // With the tray open the mode can still be asked for, while the items that need a disc fail.
    EXPECT_EQ(Mode(), MCI_MODE_OPEN);
    for (DWORD item : {MCI_STATUS_POSITION, MCI_STATUS_LENGTH, MCI_STATUS_NUMBER_OF_TRACKS}) {
        auto [result, answer] = Status(item);
        EXPECT_NE(result, 0u) << item;
        EXPECT_EQ(answer, 0xDEADBEEFu) << item;
    }
    EXPECT_NE(Play(MCI_FROM, 1), 0u);
}

// Losing the disc aborts the play without a command from the program, and the mode tells the two
// causes apart: not ready without a disc, open with the tray out.
TEST_F(CdAudioEngine, DiscRemovedOrTrayOpenedWhilePlayingAbortsThePlay) {
    struct Case {
        // A pointer to the drive method that takes the disc away, so one loop body serves both
        // causes.
        void (LocalDrive::*action)();
        DWORD mode;
    } cases[] = {{&LocalDrive::RemoveDisc, MCI_MODE_NOT_READY}, {&LocalDrive::OpenTray, MCI_MODE_OPEN}};
    for (const auto& c : cases) {
        Install(SimDisc::FromLengths({"00:10", "00:10"}));
        ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
        Advance(1'000);
        notes.clear();
        ((*drive).*c.action)();
        EXPECT_EQ(Mode(), c.mode);
        EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
        // Runs well past the 20 seconds the disc would have lasted. An aborted play must not
        // report a success later.
        Advance(30'000);
        EXPECT_EQ(notes.size(), 1u);
        EXPECT_EQ(Mode(), c.mode);
    }
    // The last round left the tray open with its disc still inside, so closing it makes the drive
    // ready again.
    drive->CloseTray();
    EXPECT_EQ(Mode(), MCI_MODE_STOP);
}

// Has no disc of its own: a test here must call Install before it sends commands.
class CdAudioSimFaults : public SimDrive {};

TEST_F(CdAudioSimFaults, DataTracksAndFailingTracksRefuseToPlay) {
    // Track 2 fails when played, and track 4 holds data. Track 3 lies between them and is the one
    // that can be played to an end other than that of the disc.
    auto parsed = ParseSimDisc("track 00:10\ntrack 00:10 fails\ntrack 00:10\ntrack 00:20 data\n");
    ASSERT_TRUE(parsed.disc) << parsed.error;
    Install(*parsed.disc);
    EXPECT_NE(Play(MCI_FROM, 4), 0u);
    EXPECT_NE(Play(MCI_FROM, 2), 0u);
    EXPECT_EQ(Mode(), MCI_MODE_STOP);
    // A play to the end of the disc stops where the data track begins.
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 3), 0u);
    Advance(10'000);
    EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    // The end of track 3 and the start of track 4 are the same sector, and it is reported as
    // belonging to track 4.
    EXPECT_EQ(Position(), Tmsf(4, 0, 0));
}

TEST_F(CdAudioSimFaults, EjectCapabilityIsReportedAndHonoured) {
    for (bool canEject : {true, false}) {
        SimDisc disc = SimDisc::FromLengths({"00:10"});
        disc.canEject = canEject;
        Install(disc);
        MCI_GETDEVCAPS_PARMS caps;
        caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
        ASSERT_EQ(mciSendCommand(device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &caps), 0u);
        EXPECT_EQ(caps.dwReturn != 0, canEject);
        MCI_SET_PARMS set;
        // The command has to succeed exactly when the drive can eject. A refusal leaves the mode
        // at stop, as the next line checks.
        EXPECT_EQ(mciSendCommand(device, MCI_SET, MCI_SET_DOOR_OPEN | MCI_WAIT, &set) == 0, canEject);
        EXPECT_EQ(Mode(), canEject ? MCI_MODE_OPEN : MCI_MODE_STOP);
    }
}

TEST_F(CdAudioSimFaults, UnreadableSectorsAreConcealedAndPlaybackGoesOn) {
    // One track of four seconds whose second from 0:01 to 0:02 cannot be read.
    auto parsed = ParseSimDisc("track 00:04\nunreadable 1 00:01 00:02\n");
    ASSERT_TRUE(parsed.disc) << parsed.error;
    Install(*parsed.disc);
    ASSERT_EQ(Play(MCI_NOTIFY | MCI_FROM, 1), 0u);
    Advance(5'000);
    EXPECT_EQ(Codes(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_TRUE(drive->ConcealedSectors());
    auto audio = drive->CapturedAudio();
    // Four seconds in two channels. The full size shows that the unreadable second was replaced
    // and not skipped, which would have moved the rest forward.
    ASSERT_EQ(audio.size(), size_t{4} * kSampleRate * 2);
    auto second = [&](int s) { return audio.begin() + static_cast<long>(s) * kSampleRate * 2; };
    // The unreadable second is pure silence and sound is back right after it, so concealing does
    // not spread into the sectors that can be read.
    EXPECT_TRUE(std::all_of(second(1), second(2), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(second(2), second(3), [](int16_t v) { return v != 0; }));
}

TEST_F(CdAudioSimFaults, NotReadyDiscAndNoDiscReportNotReady) {
    for (const char* text : {"disc none\n", "track 00:10\ndisc notready\n", "track 00:10\ntray open\n"}) {
        auto parsed = ParseSimDisc(text);
        ASSERT_TRUE(parsed.disc) << parsed.error;
        Install(*parsed.disc);
        // An open tray has a mode of its own, while no disc and a disc not yet ready share one. A
        // play is refused with the same error in all three states.
        EXPECT_EQ(Mode(), parsed.disc->trayOpen ? MCI_MODE_OPEN : MCI_MODE_NOT_READY) << text;
        EXPECT_EQ(Play(MCI_FROM, 1), MCIERR_DEVICE_NOT_READY) << text;
    }
}

}  // namespace
}  // namespace cdaudio::testing
