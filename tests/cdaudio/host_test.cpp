// The device host's own threads: the pump that keeps the output apart from
// the engine, the head start a play gets, and tray moves that the drive
// reports back, on the threaded host and the in-process one alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cdaudio/engine/sim_driver.h"
#include "cdaudio/server/audio_pump.h"
#include "cdaudio/server/device_host.h"
#include "tests/common/within.h"

namespace cdaudio {
namespace {

using namespace std::chrono_literals;

// Polls until `done` holds, for a generous while.
template <class Done>
bool Eventually(Done done) {
    return Within(30s, done, 5ms);
}

// Every sample of a sector holds the sector's number, so the output shows
// which sectors reached it and in what order.
class NumberedDriver : public Driver {
public:
    MediaSnapshot Media() override { return {}; }
    bool SetTray(bool) override { return false; }
    bool ReadAudio(uint32_t frame, uint32_t count, int16_t* samples) override {
        for (uint32_t i = 0; i < count; ++i)
            std::fill_n(samples + static_cast<size_t>(i) * kSamplesPerFrame * 2, kSamplesPerFrame * 2,
                        static_cast<int16_t>(frame + i));
        return true;
    }
    std::string Describe() const override { return "numbered sectors"; }
};

// An output that takes no samples until it is let go, as a stalled sound
// server does, and keeps the sector numbers it was given.
class StallingOutput : public AudioOutput {
public:
    void Write(const int16_t* samples, size_t frames) override {
        std::unique_lock lock(mutex_);
        ++writesStarted_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !stalled_; });
        for (size_t at = 0; at < frames; at += kSamplesPerFrame) sectors_.push_back(samples[at * 2]);
    }
    std::string Describe() const override { return "stalling"; }
    void WaitForFirstWrite() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return writesStarted_ > 0; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        stalled_ = false;
        changed_.notify_all();
    }
    std::vector<int> Sectors() const {
        std::lock_guard lock(mutex_);
        return sectors_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = true;
    int writesStarted_ = 0;
    std::vector<int> sectors_;
};

TEST(CdAudioPump, AStalledOutputLosesTheStaleBacklogAndNeverHoldsUpTheEngine) {
    NumberedDriver driver;
    StallingOutput output;
    constexpr uint32_t kBacklog = 30, kRun = 10, kEnd = 200;
    AudioPump pump(driver, output, AudioPump::Mode::Threaded, kBacklog);
    pump.Push(0, kRun, 0xFFFFFFFF);
    output.WaitForFirstWrite();
    // The output is stuck in its first write; every later range still goes
    // into the queue at once (a Push that waited would hang this test).
    for (uint32_t from = kRun; from < kEnd; from += kRun) pump.Push(from, from + kRun, 0xFFFFFFFF);
    output.Release();
    ASSERT_TRUE(Eventually([&] {
        auto sectors = output.Sectors();
        return !sectors.empty() && sectors.back() == static_cast<int>(kEnd - 1);
    }));
    auto sectors = output.Sectors();
    // The range in the output when it stalled, then only the newest
    // sectors, in order and without a gap among them.
    ASSERT_GT(sectors.size(), static_cast<size_t>(kRun));
    for (uint32_t i = 0; i < kRun; ++i) EXPECT_EQ(sectors[i], static_cast<int>(i));
    EXPECT_GT(sectors[kRun], static_cast<int>(kRun)) << "stale audio was played";
    for (size_t i = kRun + 1; i < sectors.size(); ++i) ASSERT_EQ(sectors[i], sectors[i - 1] + 1) << i;
    EXPECT_LE(sectors.size() - kRun, kBacklog + kRun);
    EXPECT_EQ(pump.DroppedFrames(), kEnd - sectors.size());
}

struct HostClock {
    std::atomic<uint64_t> now{0};
};

TEST(CdAudioHost, APlayIsHeardOnTheCommandAndNoSectorTwice) {
    HostClock clock;
    auto disc = SimDisc::FromLengths({"00:10"});
    auto capture = std::make_unique<CaptureOutput>();
    CaptureOutput* heard = capture.get();
    HostOptions options;
    options.clock = [&clock] { return clock.now.load(); };
    options.headStartFrames = 8;
    DeviceHost host(std::make_unique<SimDriver>(disc), std::move(capture), options);
    MCI_OPEN_PARMS open;
    ASSERT_EQ(host.Command(0, MCI_OPEN, 0, &open), 0u);
    MCI_PLAY_PARMS play;
    play.dwFrom = MCI_MAKE_TMSF(1, 0, 2, 0);
    ASSERT_EQ(host.Command(open.wDeviceID, MCI_PLAY, MCI_FROM, &play), 0u);
    constexpr size_t kSector = kSamplesPerFrame * 2;
    // No time has passed on the clock, and the head start plays already.
    ASSERT_TRUE(Eventually([&] { return heard->Samples().size() == 8 * kSector; }));
    clock.now = 1000;
    host.Tick();
    ASSERT_TRUE(Eventually([&] { return heard->Samples().size() >= 75 * kSector; }));
    std::this_thread::sleep_for(50ms);  // anything played twice would show up by now
    auto samples = heard->Samples();
    ASSERT_EQ(samples.size(), 75 * kSector);
    uint32_t first = 2 * kFramesPerSecond;
    for (uint32_t sector : {0u, 7u, 8u, 74u})
        EXPECT_EQ(samples[sector * kSector], SimToneSample(1, static_cast<uint64_t>(first + sector) * kSamplesPerFrame, 0))
            << sector;
}

// A drive that cannot move its tray says so by what it reports next: the
// device then shows the closed tray and the disc again, not what the door
// command expected.
class StuckTrayDriver : public SimDriver {
public:
    using SimDriver::SimDriver;
    bool SetTray(bool) override { return false; }
};

TEST(CdAudioHost, ATrayThatDoesNotMoveLeavesTheDiscInPlace) {
    for (bool threads : {false, true}) {
        SCOPED_TRACE(threads ? "threaded" : "in-process");
        std::atomic<int> changes{0};
        HostOptions options;
        options.threads = threads;
        options.changed = [&changes] { ++changes; };
        DeviceHost host(std::make_unique<StuckTrayDriver>(SimDisc::FromLengths({"00:10"})),
                        std::make_unique<NullOutput>(), options);
        MCI_OPEN_PARMS open;
        ASSERT_EQ(host.Command(0, MCI_OPEN, 0, &open), 0u);
        MCI_SET_PARMS set;
        ASSERT_EQ(host.Command(open.wDeviceID, MCI_SET, MCI_SET_DOOR_OPEN, &set), 0u);
        EXPECT_TRUE(Eventually([&] { return host.State().mode == MCI_MODE_STOP; })) << host.State().mode;
        if (threads) EXPECT_TRUE(Eventually([&] { return changes == 1; })) << "the server hears of the watcher's change";
        else EXPECT_EQ(changes.load(), 0) << "a caller sees its own changes";
    }
}

}  // namespace
}  // namespace cdaudio
