// The shared drive's costs: a status poll (mode and position) through the
// device server against an empty round trip on the same socket, and the
// server's CPU while it plays the demo disc to the null output against one
// plain read of the same audio from the image file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "cdaudio/cdaudio.h"
#include "cdaudio/client.h"

namespace {

using Clock = std::chrono::steady_clock;

// A private runtime and settings folder with the demo image and the null output.
void PrivateSetup() {
    static bool done = false;
    if (done) return;
    done = true;
    auto root = std::filesystem::temp_directory_path() / ("cdbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("SORVANE_HOME", root.c_str(), 1);
    if (!std::getenv("SORVANE_DATA_DIR")) ::setenv("SORVANE_DATA_DIR", SORVANE_BENCH_DATA_DIR, 1);
    std::ofstream(root / "platform.ini") << "[CD]\nDriver=image\nImage=" << cdaudio::DemoImagePath() << "\nOutput=null\n";
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void StatusRoundTrip(benchmark::State& state) {
    PrivateSetup();
    cdaudio::ServerConnection raw;  // the empty round trip, on a socket of the same server
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) != 0 || !raw.Connect()) {
        state.SkipWithError("no device server");
        return;
    }
    std::vector<double> status, empty;
    for (auto _ : state) {
        auto t0 = Clock::now();
        MCI_STATUS_PARMS p;
        p.dwItem = MCI_STATUS_MODE;
        mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &p);
        p.dwItem = MCI_STATUS_POSITION;
        mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &p);
        auto t1 = Clock::now();
        raw.Call({cdaudio::wire::Kind::Ping, 0, 0, 0, {}});
        auto t2 = Clock::now();
        status.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        empty.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    state.counters["status_median_us"] = Median(status);
    state.counters["empty_median_us"] = Median(empty);
    state.counters["ratio"] = Median(status) / Median(empty);
    cdaudio::UninstallDrive();
}
BENCHMARK(StatusRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void PlayDemoToNullOutput(benchmark::State& state) {
    PrivateSetup();
    constexpr double kSeconds = 10;
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    auto info = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) == 0 ? cdaudio::SharedDriveInfo() : std::nullopt;
    if (!info || info->text.find("error") != std::string::npos) {
        state.SkipWithError("the demo image did not load");
        return;
    }
    for (auto _ : state) {
        MCI_PLAY_PARMS play;
        play.dwFrom = 1;
        mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, &play);
        double before = ProcessCpuSeconds(info->pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        double played = ProcessCpuSeconds(info->pid) - before;
        MCI_GENERIC_PARMS stop;
        mciSendCommand(open.wDeviceID, MCI_STOP, 0, &stop);

        // The physical baseline: reading the same seconds of audio from the file once.
        double readStart = ThreadCpuSeconds();
        int fd = ::open((std::filesystem::path(cdaudio::DemoImagePath()).replace_extension(".bin")).c_str(), O_RDONLY);
        std::vector<char> buffer(1 << 16);
        size_t left = static_cast<size_t>(kSeconds * 176400);
        while (left > 0) {
            ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), left));
            if (n <= 0) break;
            left -= static_cast<size_t>(n);
        }
        ::close(fd);
        double read = std::max(ThreadCpuSeconds() - readStart, 1e-6);
        state.counters["cpu_percent_of_core"] = 100.0 * played / kSeconds;
        state.counters["play_cpu_ms"] = played * 1000;
        state.counters["read_once_cpu_ms"] = read * 1000;
        state.counters["ratio"] = played / read;
    }
    cdaudio::UninstallDrive();
}
BENCHMARK(PlayDemoToNullOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
