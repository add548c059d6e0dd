// The shared drive's costs: a status query through the device server against
// an empty round trip on the same socket; the time from a PLAY request to the
// first samples at the server's output; the server's CPU while it plays a
// disc image to the null output against one plain pass over the same audio
// (decoding the demo disc's FLAC as shipped; reading the same disc as a BIN),
// and while it sits idle with one program connected.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "bench/common/figures.h"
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

// The demo disc as shipped: one FLAC file and a sheet naming it.
std::string DemoImage() {
    if (!std::getenv("SORVANE_DATA_DIR")) ::setenv("SORVANE_DATA_DIR", SORVANE_BENCH_DATA_DIR, 1);
    return cdaudio::DemoImagePath();
}

std::filesystem::path DemoFlac() { return std::filesystem::path(DemoImage()).replace_extension(".flac"); }

// The same disc as a BIN (16-bit little-endian stereo, as CD images keep
// it), decoded once from the shipped FLAC, with a sheet naming it; empty when
// the FLAC could not be decoded.
std::filesystem::path DemoAsBin() {
    static const auto cue = []() -> std::filesystem::path {
        auto dir = std::filesystem::temp_directory_path() / ("cdbench-" + std::to_string(::getpid()) + "-bindisc");
        std::filesystem::create_directories(dir);
        scratch.folders.push_back(dir);
        SF_INFO info{};
        SNDFILE* flac = sf_open(DemoFlac().c_str(), SFM_READ, &info);
        if (!flac) return {};
        std::ofstream bin(dir / "demo.bin", std::ios::binary);
        std::vector<int16_t> samples(4096 * 2);
        for (sf_count_t n; (n = sf_readf_short(flac, samples.data(), 4096)) > 0;) {
            for (sf_count_t i = 0; i < n * 2; ++i) {
                auto sample = static_cast<uint16_t>(samples[static_cast<size_t>(i)]);
                char bytes[2] = {static_cast<char>(sample & 0xFF), static_cast<char>(sample >> 8)};
                bin.write(bytes, 2);
            }
        }
        sf_close(flac);
        std::ifstream sheet(DemoImage());
        std::string line, text;
        while (std::getline(sheet, line)) text += (line.rfind("FILE", 0) == 0 ? "FILE \"demo.bin\" BINARY" : line) + "\n";
        std::ofstream(dir / "demo.cue") << text;
        return dir / "demo.cue";
    }();
    return cue;
}

// One status query (the position, as a window's poll asks it), read from
// the program's mirror of the drive, against the same query asked of the
// server on a connection of its own (the true round trip) and an empty round
// trip there.
void StatusRoundTrip(benchmark::State& state) {
    PrivateSetup("status", DemoImage());
    cdaudio::ServerConnection raw;
    cdaudio::UseSharedDrive();
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "cdaudio";
    auto opened = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open) == 0 && raw.Connect()
                      ? raw.Call(cdaudio::wire::OpenRequest())
                      : std::nullopt;
    if (!opened || opened->result != 0) {
        state.SkipWithError("no device server");
        return;
    }
    const UINT remote = cdaudio::wire::OpenedInstance(*opened);
    std::vector<double> status, asked, empty;
    for (auto _ : state) {
        auto t0 = Clock::now();
        MCI_STATUS_PARMS p;
        p.dwItem = MCI_STATUS_POSITION;
        mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &p);
        auto t1 = Clock::now();
        raw.Call(cdaudio::wire::CommandRequest(remote, MCI_STATUS, MCI_STATUS_ITEM, &p));
        auto t2 = Clock::now();
        raw.Call({cdaudio::wire::Kind::Ping, 0, 0, 0, {}});
        auto t3 = Clock::now();
        status.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        asked.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        empty.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
    }
    state.counters["status_median_us"] = Median(status);
    state.counters["asked_median_us"] = Median(asked);
    state.counters["empty_median_us"] = Median(empty);
    state.counters["ratio"] = Median(status) / Median(empty);
    state.counters["asked_ratio"] = Median(asked) / Median(empty);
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
        if (size() == before) {
            state.SkipWithError("the output never grew after a PLAY");
            break;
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
constexpr size_t kPlayBytes = static_cast<size_t>(kPlaySeconds * 176400);
constexpr sf_count_t kPlayFrames = static_cast<sf_count_t>(kPlaySeconds * 44100);

// The baselines: the processor time of one plain pass over the same seconds
// of audio; nothing when the pass did not get all of them, since a baseline
// that read less would make any ratio look large.
std::optional<double> ReadBinOnce() {
    double start = ThreadCpuSeconds();
    int fd = ::open(DemoAsBin().replace_extension(".bin").c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 16);
    size_t left = kPlayBytes;
    while (fd >= 0 && left > 0) {
        ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), left));
        if (n <= 0) break;
        left -= static_cast<size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    if (left > 0) return std::nullopt;
    return std::max(ThreadCpuSeconds() - start, 1e-6);
}

std::optional<double> DecodeFlacOnce() {
    double start = ThreadCpuSeconds();
    SF_INFO info{};
    SNDFILE* flac = sf_open(DemoFlac().c_str(), SFM_READ, &info);
    std::vector<int16_t> buffer(4096 * 2);
    sf_count_t left = kPlayFrames;
    while (flac && left > 0) {
        sf_count_t n = sf_readf_short(flac, buffer.data(), std::min<sf_count_t>(4096, left));
        if (n <= 0) break;
        left -= n;
    }
    if (flac) sf_close(flac);
    if (left > 0) return std::nullopt;
    return std::max(ThreadCpuSeconds() - start, 1e-6);
}

using Baseline = std::optional<double> (*)();

// The server's CPU over kPlaySeconds of playing from track 1, against one
// pass of the baseline over the same seconds of audio.
void PlayImageToNullOutput(benchmark::State& state, const std::string& name, const std::string& cue, Baseline baseline) {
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
        std::optional<double> once = baseline();
        if (!once) {
            state.SkipWithError("the baseline did not get the seconds played");
            break;
        }
        state.counters["cpu_percent_of_core"] = 100.0 * played / kPlaySeconds;
        state.counters["play_cpu_ms"] = played * 1000;
        state.counters["baseline_cpu_ms"] = *once * 1000;
        state.counters["ratio"] = played / *once;
    }
    cdaudio::UninstallDrive();
}

// The demo disc as shipped, against decoding its FLAC once.
void PlayDemoToNullOutput(benchmark::State& state) { PlayImageToNullOutput(state, "demo", DemoImage(), DecodeFlacOnce); }
BENCHMARK(PlayDemoToNullOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same disc as a BIN, against reading the BIN once.
void PlayBinImageToNullOutput(benchmark::State& state) {
    PlayImageToNullOutput(state, "bin", DemoAsBin().string(), ReadBinOnce);
}
BENCHMARK(PlayBinImageToNullOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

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
void RenderImageInPumpRuns(benchmark::State& state, const std::string& cue, Baseline baseline) {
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
        std::optional<double> once = baseline();
        if (!once) {
            state.SkipWithError("the baseline did not get the seconds rendered");
            break;
        }
        state.counters["render_cpu_ms"] = rendered * 1000;
        state.counters["baseline_cpu_ms"] = *once * 1000;
        state.counters["ratio"] = rendered / *once;
        state.counters["cpu_percent_of_core"] = 100.0 * rendered / kPlaySeconds;
    }
}

void RenderDemo(benchmark::State& state) { RenderImageInPumpRuns(state, DemoImage(), DecodeFlacOnce); }
BENCHMARK(RenderDemo)->Iterations(5)->Unit(benchmark::kMillisecond);

void RenderBinImage(benchmark::State& state) { RenderImageInPumpRuns(state, DemoAsBin().string(), ReadBinOnce); }
BENCHMARK(RenderBinImage)->Iterations(5)->Unit(benchmark::kMillisecond);

const bench::Figure figures[] = {
    {"StatusRoundTrip", "status_median_us", bench::AtMost(2), "us, one status query read from the program's mirror"},
    {"StatusRoundTrip", "ratio", bench::AtMost(0.1), "x an empty round trip to the server: no round trip at all"},
    {"StatusRoundTrip", "asked_median_us", bench::AtMost(100), "us, the same query asked of the server"},
    {"StatusRoundTrip", "asked_ratio", bench::AtMost(1.3), "x an empty round trip on the same socket"},
    {"PlayToFirstFrames", "first_frames_median_ms", bench::AtMost(5), "ms from a PLAY to its first samples at the output"},
    {"PlayDemoToNullOutput", "cpu_percent_of_core", bench::AtMost(0.3), "% of a core, the server playing the demo disc (FLAC)"},
    {"PlayDemoToNullOutput", "ratio", bench::AtMost(1), "x decoding the same seconds of the FLAC once: at most the decoding"},
    {"PlayBinImageToNullOutput", "cpu_percent_of_core", bench::AtMost(0.3), "% of a core, the server playing the disc as a BIN"},
    {"PlayBinImageToNullOutput", "ratio", bench::NoGoal(), "x reading the same seconds of the BIN once"},
    {"IdleServerWithOneProgram", "cpu_percent_of_core", bench::AtMost(0.05), "% of a core, the server idle with a program connected"},
    {"RenderDemo", "ratio", bench::NoGoal(), "x decoding the FLAC once, the image driver alone"},
    {"RenderBinImage", "ratio", bench::NoGoal(), "x reading the BIN once, the image driver alone"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
