// The saver's frame, composed and put on the screen through the device
// server, as a ratio to a bare copy of a 450 x 300 picture to the same
// window; and the share of one processor core the running saver takes. Both
// on the toolkit's offscreen platform, so no display is needed.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "bench/common/sim_app.h"
#include "cdaudio/client/shared_drive_guard.h"
#include "cdaudio/testing/test_drive.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/mci.h"
#include "saver/saver_window.h"

namespace {

using bench::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// Plays the disc from another instance, as the player would.
void PlayTheDisc() {
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open);
    MCI_PLAY_PARMS play;
    mciSendCommand(open.wDeviceID, MCI_PLAY, 0, &play);
}

void BM_FrameThroughTheServer(benchmark::State& state) {
    bench::SimApp running("saver_bench", "Saver");
    PlayTheDisc();
    TSaverWindow saver;
    saver.Create();
    ShowWindow(saver.Handle(), SW_SHOW);
    QApplication::processEvents();
    HDC screen = GetWindowDC(saver.Handle());
    HDC picture = CreateCompatibleDC(screen);
    SelectObject(picture, saver.Canvas());
    std::vector<double> frames, copies;
    for (auto _ : state) {
        auto start = Clock::now();
        saver.DrawFrame();
        QApplication::processEvents();  // the window shows what was drawn
        frames.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        BitBlt(screen, 10, 10, TSaverWindow::PictureWidth, TSaverWindow::PictureHeight, picture, 0, 0, SRCCOPY);
        QApplication::processEvents();
        copies.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    DeleteDC(picture);
    ReleaseDC(saver.Handle(), screen);
    state.counters["frame_ms"] = Median(frames) * 1000;
    state.counters["copy_ms"] = Median(copies) * 1000;
    state.counters["ratio"] = Median(frames) / Median(copies);
}
BENCHMARK(BM_FrameThroughTheServer)->Iterations(500)->Unit(benchmark::kMillisecond);

// Processor time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The saver program as a user runs it, while the disc plays; measured over
// a few seconds after it has settled.
void BM_RunningSaverCpu(benchmark::State& state) {
    bench::SimSetting setting{"saver_bench"};
    for (auto _ : state) {
        pid_t saver = ::fork();
        if (saver == 0) {
            ::execl(SORVSAVR_PATH, SORVSAVR_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::optional<cdaudio::SharedDriveGuard> drive(std::in_place);  // the saver's start brought the server up
        PlayTheDisc();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto server = cdaudio::SharedDriveInfo();
        const pid_t serverPid = server ? server->pid : 0;
        if (::waitpid(saver, nullptr, WNOHANG) != 0 || !serverPid) {
            ::kill(saver, SIGTERM);
            ::waitpid(saver, nullptr, 0);
            state.SkipWithError(serverPid ? "the saver ended by itself" : "no device server came up");
            break;
        }
        const double serverBefore = serverPid ? CpuSeconds(serverPid) : 0;
        const double before = CpuSeconds(saver);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(static_cast<int>(state.range(0))));
        const double used = CpuSeconds(saver) - before;
        const double serverUsed = serverPid ? CpuSeconds(serverPid) - serverBefore : 0;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        ::kill(saver, SIGTERM);
        ::waitpid(saver, nullptr, 0);
        drive.reset();
        state.counters["cpu_percent_of_a_core"] = 100.0 * used / wall;
        // The device server answers the saver's five queries a frame.
        state.counters["server_cpu_percent"] = 100.0 * serverUsed / wall;
    }
}
BENCHMARK(BM_RunningSaverCpu)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

const bench::Figure figures[] = {
    {"BM_FrameThroughTheServer", "frame_ms", bench::AtMost(2), "ms, one frame composed and shown through the device server"},
    {"BM_FrameThroughTheServer", "ratio", bench::NoGoal(), "x a bare copy of the 450 x 300 picture to the window"},
    {"BM_RunningSaverCpu/5", "cpu_percent_of_a_core", bench::AtMost(5), "% of a core, the running saver while the disc plays"},
    {"BM_RunningSaverCpu/5", "server_cpu_percent", bench::NoGoal(), "% of a core, the device server answering it"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
