// The player's poll tick through the device server (mode and position asked
// of the shared drive, displays updated), the ticks of a held FAST FWD, and
// the time from start to the main window shown, as a ratio to the window
// layer's example program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "bench/common/sim_app.h"
#include "cdaudio/testing/test_drive.h"
#include "platform/app.h"
#include "platform/example/example_dialog.h"
#include "player/window/player_dialog.h"
#include "player/core/player_ids.h"

namespace {

using bench::Median;

template <typename Dialog>
double StartToShown() {
    auto start = std::chrono::steady_clock::now();
    Dialog dialog;
    dialog.Create();
    ShowWindow(dialog.Handle(), SW_SHOW);
    QApplication::processEvents();
    auto end = std::chrono::steady_clock::now();
    SendMessage(dialog.Handle(), WM_CLOSE, 0, 0);
    QApplication::processEvents();
    // A closed window's widgets go at the next turn of the event loop, which
    // this loop never reaches: without this, every start would meet the
    // widgets of all the starts before it, and Qt walks them on every show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return std::chrono::duration<double>(end - start).count();
}

// The player shown and its start finished (the drive opened), the disc seen
// by the status poll, the editor out of the way, and PLAY pressed. False,
// with the benchmark failed, when the disc was never seen or the drive did
// not play.
bool StartPlaying(benchmark::State& state, bench::SimApp& running, TPlayerDialog& player) {
    player.Create();
    ShowWindow(player.Handle(), SW_SHOW);
    QApplication::processEvents();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.Core().ModeSeen() != MCI_MODE_STOP && std::chrono::steady_clock::now() < deadline) {
        SendMessage(player.Handle(), WM_TIMER, player::StatusTimer, 0);
        QApplication::processEvents();
    }
    ShowWindow(player.InfoEditor()->Handle(), SW_HIDE);
    if (player.Core().ModeSeen() != MCI_MODE_STOP) {
        state.SkipWithError(("the player never saw the simulated disc " + running.FirstMessage()).c_str());
        return false;
    }
    SendMessage(player.Handle(), WM_COMMAND, player::IdPlay, 0);
    SendMessage(player.Handle(), WM_TIMER, player::StatusTimer, 0);
    if (!running.FirstMessage().empty() || player.Core().ModeSeen() != MCI_MODE_PLAY) {
        state.SkipWithError(("the disc did not play: " + running.FirstMessage()).c_str());
        return false;
    }
    return true;
}

// A message box during the measurement means the player met a failure the
// figures would hide.
bool NoMessageShown(benchmark::State& state, const bench::SimApp& running) {
    if (running.FirstMessage().empty()) return true;
    state.SkipWithError(("a message box: " + running.FirstMessage()).c_str());
    return false;
}

void BM_PollTickThroughTheServer(benchmark::State& state) {
    bench::SimApp running("player_bench", "Sorvane");
    TPlayerDialog player;
    if (!StartPlaying(state, running, player)) return;
    std::vector<double> ticks;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SendMessage(player.Handle(), WM_TIMER, player::StatusTimer, 0);
        ticks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!NoMessageShown(state, running)) return;
    state.counters["median_us"] = Median(ticks) * 1e6;
    SendMessage(player.Handle(), WM_COMMAND, player::IdStop, 0);
    SendMessage(player.Handle(), WM_CLOSE, 0, 0);
}
BENCHMARK(BM_PollTickThroughTheServer)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// FAST FWD held for ten seconds on a playing disc, through the device
// server: 200 seek ticks (50 ms) with a poll tick (200 ms) after every
// fourth, then the release that plays from the target.
void BM_FastForwardHoldThroughTheServer(benchmark::State& state) {
    bench::SimApp running("player_bench", "Sorvane");
    TPlayerDialog player;
    if (!StartPlaying(state, running, player)) return;
    HWND button = GetDlgItem(player.Handle(), player::IdFastForward);
    constexpr UINT RepeatTimer = 424;
    std::vector<double> seeks, polls, releases;
    auto time = [](auto&& what) {
        auto start = std::chrono::steady_clock::now();
        what();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        SendMessage(button, WM_LBUTTONDOWN, 0, 0);
        for (int tick = 1; tick <= 200; ++tick) {
            seeks.push_back(time([&] { SendMessage(button, WM_TIMER, RepeatTimer, 0); }));
            if (tick % 4 == 0)
                polls.push_back(time([&] { SendMessage(player.Handle(), WM_TIMER, player::StatusTimer, 0); }));
        }
        DWORD target = player.Core().Shared().CurrentPosition;
        state.counters["target_s"] = MCI_TMSF_MINUTE(target) * 60 + MCI_TMSF_SECOND(target);
        releases.push_back(time([&] { SendMessage(button, WM_LBUTTONUP, 0, 0); }));
        SendMessage(player.Handle(), WM_TIMER, player::StatusTimer, 0);
    }
    if (!NoMessageShown(state, running)) return;
    state.counters["seek_tick_median_us"] = Median(seeks) * 1e6;
    state.counters["poll_tick_median_us"] = Median(polls) * 1e6;
    state.counters["release_median_us"] = Median(releases) * 1e6;
    SendMessage(player.Handle(), WM_COMMAND, player::IdStop, 0);
    SendMessage(player.Handle(), WM_CLOSE, 0, 0);
}
BENCHMARK(BM_FastForwardHoldThroughTheServer)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StartToMainWindowShown(benchmark::State& state) {
    bench::SimApp running("player_bench", "Sorvane");
    std::vector<double> player, example;
    for (auto _ : state) {
        player.push_back(StartToShown<TPlayerDialog>());
        example.push_back(StartToShown<TExampleDialog>());
    }
    if (!NoMessageShown(state, running)) return;
    state.counters["player_ms"] = Median(player) * 1000;
    state.counters["example_ms"] = Median(example) * 1000;
    state.counters["ratio"] = Median(player) / Median(example);
}
BENCHMARK(BM_StartToMainWindowShown)->Iterations(20)->Unit(benchmark::kMillisecond);

const bench::Figure figures[] = {
    {"BM_PollTickThroughTheServer", "median_us", bench::AtMost(1000), "us, one status tick while playing"},
    {"BM_FastForwardHoldThroughTheServer", "seek_tick_median_us", bench::AtMost(1000), "us, one seek tick of a held FAST FWD"},
    {"BM_FastForwardHoldThroughTheServer", "poll_tick_median_us", bench::AtMost(1000), "us, one status tick while FAST FWD is held"},
    {"BM_FastForwardHoldThroughTheServer", "release_median_us", bench::AtMost(1000), "us, the release that plays from the target"},
    {"BM_StartToMainWindowShown", "player_ms", bench::AtMost(300), "ms, the main window made and shown, in one process"},
    {"BM_StartToMainWindowShown", "ratio", bench::NoGoal(), "x the window layer's example, in one process; process_start_bench holds the goal"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
