// The shared drive's costs: a status query through the device server against
// an empty round trip on the same socket; the time from a PLAY request to the
// first samples at the server's output; the server's CPU while it plays a
// disc image to the null output against one plain pass over the same audio
// (reading the demo disc's BIN, decoding the same disc stored as one FLAC
// file), and while it sits idle with one program connected.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/common/median.h"
#include "cdaudio/client/client.h"
#include "cdaudio/server/renderer.h"
#include "cdaudio/testing/test_drive.h"

namespace {

using bench::Median;

using Clock = std::chrono::steady_clock;

// Folders this run made, removed when it ends.
struct Scratch {
    std::vector<std::filesystem::path> folders;
    ~Scratch() {
        std::error_code ignored;
        for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
    }
} scratch;

// A private runtime and settings folder playing `cue` to the null output
// (or to a WAV file). Each setup has its own folder, so each gets a server of
// its own.
std::filesystem::path PrivateSetup(const std::string& name, const std::string& cue, bool wav = false) {
    auto root = std::filesystem::temp_directory_path() / ("cdbench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(root / "run");
    scratch.folders.push_back(root);
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("SORVANE_HOME", root.c_str(), 1);
    std::ofstream(root / "platform.ini") << "[CD]\nDriver=image\nImage=" << cue
                                         << (wav ? "\nOutput=wav\nWavFile=" + (root / "out.wav").string() : "\nOutput=null")
                                         << "\n";
    return root;
}

std::string DemoImage() {
    if (!std::getenv("SORVANE_DATA_DIR")) ::setenv("SORVANE_DATA_DIR", SORVANE_BENCH_DATA_DIR, 1);
    return cdaudio::DemoImagePath();
}

std::filesystem::path DemoBin() { return std::filesystem::path(DemoImage()).replace_extension(".bin"); }

// The demo disc as one FLAC file with a sheet naming it, written once.
std::filesystem::path DemoFlac() {
    static const auto cue = [] {
        auto dir = std::filesystem::temp_directory_path() / ("cdbench-" + std::to_string(::getpid()) + "-flacdisc");
        std::filesystem::create_directories(dir);
        scratch.folders.push_back(dir);
        std::ifstream bin(DemoBin(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[i * 2]) | (static_cast<uint8_t>(bytes[i * 2 + 1]) << 8));
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        if (SNDFILE* flac = sf_open((dir / "demo.flac").c_str(), SFM_WRITE, &info)) {
            sf_writef_short(flac, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
            sf_close(flac);
        }
        std::ifstream sheet(DemoImage());
        std::string line, text;
        while (std::getline(sheet, line)) text += (line.rfind("FILE", 0) == 0 ? "FILE \"demo.flac\" WAVE" : line) + "\n";
        std::ofstream(dir / "demo.cue") << text;
        return dir / "demo.cue";
    }();
    return cue;
}

// One status query (the position, as a window's poll asks it) against an
// empty round trip on another connection to the same server.
void StatusRoundTrip(benchmark::State& state) {
    PrivateSetup("status", DemoImage());
    cdaudio::ServerConnection raw;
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

// From sending a PLAY to the first samples in the server's WAV output, seen
// as the file growing.
void PlayToFirstFrames(benchmark::State& state) {
    auto wav = PrivateSetup("first", DemoImage(), true) / "out.wav";
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) != 0) {
        state.SkipWithError("no device server");
        return;
    }
    auto size = [&] {
        std::error_code error;
        auto bytes = std::filesystem::file_size(wav, error);
        return error ? 0 : bytes;
    };
    std::vector<double> latency;
    for (auto _ : state) {
        auto before = size();
        MCI_PLAY_PARMS play;
        play.dwFrom = 1;
        auto t0 = Clock::now();
        mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, &play);
        while (size() == before && Clock::now() - t0 < std::chrono::seconds(2)) {
        }
        latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        MCI_GENERIC_PARMS stop;
        mciSendCommand(open.wDeviceID, MCI_STOP, 0, &stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the head start lands before the next try
    }
    state.counters["first_frames_median_ms"] = Median(latency);
    state.counters["first_frames_max_ms"] = *std::max_element(latency.begin(), latency.end());
    cdaudio::UninstallDrive();
}
BENCHMARK(PlayToFirstFrames)->Iterations(50)->Unit(benchmark::kMillisecond);

// The sum of every thread's time on a CPU, in nanoseconds from the
// scheduler (the clock ticks of /proc/<pid>/stat are too coarse for 10 s).
double ProcessCpuSeconds(int pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0;
        if (stat >> ns) total += ns / 1e9;
    }
    return total;
}

double ThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

constexpr double kPlaySeconds = 10;

double ReadBinOnce() {
    double start = ThreadCpuSeconds();
    int fd = ::open(DemoBin().c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 16);
    size_t left = static_cast<size_t>(kPlaySeconds * 176400);
    while (left > 0) {
        ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), left));
        if (n <= 0) break;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
    return std::max(ThreadCpuSeconds() - start, 1e-6);
}

double DecodeFlacOnce() {
    double start = ThreadCpuSeconds();
    SF_INFO info{};
    SNDFILE* flac = sf_open(DemoFlac().replace_extension(".flac").c_str(), SFM_READ, &info);
    std::vector<int16_t> buffer(4096 * 2);
    sf_count_t left = static_cast<sf_count_t>(kPlaySeconds * 44100);
    while (flac && left > 0) {
        sf_count_t n = sf_readf_short(flac, buffer.data(), std::min<sf_count_t>(4096, left));
        if (n <= 0) break;
        left -= n;
    }
    if (flac) sf_close(flac);
    return std::max(ThreadCpuSeconds() - start, 1e-6);
}

// The server's CPU over kPlaySeconds of playing from track 1, against one
// pass of the baseline over the same seconds of audio.
void PlayImageToNullOutput(benchmark::State& state, const std::string& name, const std::string& cue, double (*baseline)()) {
    PrivateSetup(name, cue);
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    auto info = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) == 0 ? cdaudio::SharedDriveInfo() : std::nullopt;
    if (!info || info->text.find("error") != std::string::npos) {
        state.SkipWithError(("the image did not load: " + (info ? info->text : std::string("no server"))).c_str());
        cdaudio::UninstallDrive();
        return;
    }
    for (auto _ : state) {
        MCI_PLAY_PARMS play;
        play.dwFrom = 1;
        mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, &play);
        double before = ProcessCpuSeconds(info->pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(kPlaySeconds));
        double played = ProcessCpuSeconds(info->pid) - before;
        MCI_GENERIC_PARMS stop;
        mciSendCommand(open.wDeviceID, MCI_STOP, 0, &stop);
        double once = baseline();
        state.counters["cpu_percent_of_core"] = 100.0 * played / kPlaySeconds;
        state.counters["play_cpu_ms"] = played * 1000;
        state.counters["baseline_cpu_ms"] = once * 1000;
        state.counters["ratio"] = played / once;
    }
    cdaudio::UninstallDrive();
}

void PlayDemoToNullOutput(benchmark::State& state) { PlayImageToNullOutput(state, "bin", DemoImage(), ReadBinOnce); }
BENCHMARK(PlayDemoToNullOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

void PlayFlacImageToNullOutput(benchmark::State& state) {
    PlayImageToNullOutput(state, "flac", DemoFlac().string(), DecodeFlacOnce);
}
BENCHMARK(PlayFlacImageToNullOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

// A server with one program connected and nothing playing: it should not
// wake at all.
void IdleServerWithOneProgram(benchmark::State& state) {
    PrivateSetup("idle", DemoImage());
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    auto info = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) == 0 ? cdaudio::SharedDriveInfo() : std::nullopt;
    if (!info) {
        state.SkipWithError("no device server");
        return;
    }
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the answer to the info request is behind it
        double before = ProcessCpuSeconds(info->pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(kPlaySeconds));
        double idle = ProcessCpuSeconds(info->pid) - before;
        if (::kill(info->pid, 0) != 0) state.SkipWithError("the server left while a program was connected");
        state.counters["cpu_percent_of_core"] = 100.0 * idle / kPlaySeconds;
        state.counters["idle_cpu_ms"] = idle * 1000;
    }
    cdaudio::UninstallDrive();
}
BENCHMARK(IdleServerWithOneProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

// The image driver alone, in this process: the same seconds rendered to the
// null output in the runs the server's pump asks for (seven or eight sectors
// every 100 ms), against one pass of the baseline. Apart from the server's own
// timing and wake-ups, this is what playing an image costs.
void RenderImageInPumpRuns(benchmark::State& state, const std::string& cue, double (*baseline)()) {
    auto loaded = cdaudio::OpenImageDriver(cue);
    if (!loaded.driver) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    cdaudio::NullOutput output;
    cdaudio::Renderer renderer(*loaded.driver, output);
    const uint32_t sectors = static_cast<uint32_t>(kPlaySeconds * cdaudio::kFramesPerSecond);
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        for (uint32_t at = 0, run = 7; at < sectors; at += run, run = 15 - run) renderer.Render(at, at + run, 0xFFFFFFFF);
        double rendered = ThreadCpuSeconds() - start;
        double once = baseline();
        state.counters["render_cpu_ms"] = rendered * 1000;
        state.counters["baseline_cpu_ms"] = once * 1000;
        state.counters["ratio"] = rendered / once;
        state.counters["cpu_percent_of_core"] = 100.0 * rendered / kPlaySeconds;
    }
}

void RenderDemoBin(benchmark::State& state) { RenderImageInPumpRuns(state, DemoImage(), ReadBinOnce); }
BENCHMARK(RenderDemoBin)->Iterations(5)->Unit(benchmark::kMillisecond);

void RenderDemoFlac(benchmark::State& state) { RenderImageInPumpRuns(state, DemoFlac().string(), DecodeFlacOnce); }
BENCHMARK(RenderDemoFlac)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
