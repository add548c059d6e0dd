// The manager on a database of 100k discs by 20k artists: start-up (filling
// the artists list), the full list export and filling the list box alone,
// each as a ratio to its physical baseline (one sequential read of the file;
// for the export, that read plus writing the list's bytes). Each iteration
// times the baseline and the operation back to back, so that noise on a
// shared machine hits both; `ratio` is the median of one over the median of
// the other. `select_us` shows that the full list still answers at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "manager/manager_dialog.h"
#include "manager/manager_ids.h"
#include "platform/harness.h"
#include "platform/msgbox.h"
#include "titledb/disc_record.h"

namespace {

using bench::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Discs = 100000;
constexpr int Artists = 20000;

std::string RandomText(std::mt19937& rng) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(5 + rng() % 26, ' ');
    for (char& c : text) c = letters[rng() % (sizeof letters - 1)];
    return text;
}

// Disc i by artist i mod 20000, 8 to 20 tracks, texts of 5 to 30 letters.
struct TBenchFolder {
    fs::path root = fs::temp_directory_path() / ("manager_bench_" + std::to_string(::getpid()));
    std::vector<std::string> artistNames;

    TBenchFolder() {
        fs::create_directories(root);
        fs::current_path(root);
        std::mt19937 rng(20000);
        for (int a = 0; a < Artists; ++a) artistNames.push_back(RandomText(rng) + " " + std::to_string(a));
        std::ofstream out("SORVAN.RCD", std::ios::binary | std::ios::trunc);
        for (int i = 1; i <= Discs; ++i) {
            TDiscKey key{static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(8 + rng() % 13)};
            auto bytes = key.Encode();
            out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            for (std::size_t slot = 0; slot < titledb::SlotCount(key.TrackCount); ++slot) {
                TTitleText text;
                bool artist = slot + 1 == titledb::SlotCount(key.TrackCount);
                text.Assign(artist ? artistNames[static_cast<size_t>(i % Artists)] : RandomText(rng));
                out.write(text.Bytes.data(), text.Bytes.size());
            }
        }
    }
    ~TBenchFolder() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root);
    }
    fs::path Database() const { return root / "SORVAN.RCD"; }
};

TBenchFolder& Folder() {
    static TBenchFolder folder;
    return folder;
}

platform::Harness& Harness() {
    static platform::Harness harness;
    return harness;
}

double Seconds(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t ReadWholeFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> chunk(64 * 1024);
    std::uint64_t sum = 0;
    off_t offset = 0;
    for (ssize_t n; (n = ::pread(fd, chunk.data(), chunk.size(), offset)) > 0; offset += n) sum += chunk[0];
    ::close(fd);
    return sum + static_cast<std::uint64_t>(offset);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What replacing a file so that a crash leaves the old or the new one whole
// needs at least: the bytes written to a new file, made durable, renamed
// over the old name.
void WriteBytesDurably(const fs::path& path, const std::string& bytes) {
    const fs::path copy = path.string() + ".new";
    int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    fs::rename(copy, path);
}

void Report(benchmark::State& state, const std::vector<double>& baseline, const std::vector<double>& operation) {
    double base = Median(baseline);
    state.counters["ratio"] = Median(operation) / base;
    state.counters["baseline_ms"] = base * 1e3;
}

// From an empty window to list 101 holding every artist.
void BM_StartUpFillsTheArtists(benchmark::State& state) {
    TBenchFolder& folder = Folder();
    platform::Harness& h = Harness();
    std::vector<double> baseline, operation;
    for (auto _ : state) {
        baseline.push_back(Seconds([&] { benchmark::DoNotOptimize(ReadWholeFile(folder.Database())); }));
        TManagerDialog dialog;
        double elapsed = Seconds([&] {
            dialog.Create();
            h.Pump();
        });
        operation.push_back(elapsed);
        state.SetIterationTime(elapsed);
        if (SendDlgItemMessage(dialog.Handle(), manager::IdArtists, LB_GETCOUNT, 0, 0) != Artists)
            state.SkipWithError("wrong number of artists");
    }
    Report(state, baseline, operation);
}

// "Create" on the whole database, against reading the file once and writing
// a file of the list's size. The list replaces the file under its name as a
// crash cannot undo (synced, then renamed); `durable_ratio` compares it with
// reading the file and replacing a file of the list's size that way.
void BM_ExportTheWholeList(benchmark::State& state) {
    TBenchFolder& folder = Folder();
    platform::Harness& h = Harness();
    TManagerDialog dialog;
    dialog.Create();
    const fs::path list = folder.root / "all.lst";
    h.SetSaveFileAnswer(list.string());
    h.SetMessageBoxAnswer(IDYES);  // replace the list of the run before
    std::vector<double> baseline, durable, operation;
    std::string listBytes;
    for (auto _ : state) {
        if (!listBytes.empty()) {
            baseline.push_back(Seconds([&] {
                benchmark::DoNotOptimize(ReadWholeFile(folder.Database()));
                WriteBytes(folder.root / "baseline.lst", listBytes);
            }));
            durable.push_back(Seconds([&] {
                benchmark::DoNotOptimize(ReadWholeFile(folder.Database()));
                WriteBytesDurably(folder.root / "durable.lst", listBytes);
            }));
        }
        double elapsed = Seconds([&] { SendMessage(dialog.Handle(), WM_COMMAND, manager::IdCreate, 0); });
        operation.push_back(elapsed);
        state.SetIterationTime(elapsed);
        if (listBytes.empty()) {
            std::ifstream in(list, std::ios::binary);
            listBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            operation.clear();  // the first run only learns the list's size
        }
    }
    h.ClearMessageBoxes();
    state.counters["list_mb"] = static_cast<double>(listBytes.size()) / 1e6;
    Report(state, baseline, operation);
    state.counters["durable_ratio"] = Median(operation) / Median(durable);
}

// List 101 alone: every artist added to the sorted list box, and then a
// selection near its end (what a user's typing or LB_SELECTSTRING does).
void BM_FillTheArtistListBox(benchmark::State& state) {
    TBenchFolder& folder = Folder();
    platform::Harness& h = Harness();
    TManagerDialog dialog;
    dialog.Create();
    HWND window = dialog.Handle();
    std::vector<std::string> shuffled = folder.artistNames;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    std::vector<double> baseline, operation, select;
    for (auto _ : state) {
        baseline.push_back(Seconds([&] { benchmark::DoNotOptimize(ReadWholeFile(folder.Database())); }));
        SendDlgItemMessage(window, manager::IdArtists, LB_RESETCONTENT, 0, 0);
        double elapsed = Seconds([&] {
            for (const auto& name : shuffled)
                SendDlgItemMessage(window, manager::IdArtists, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            h.Pump();
        });
        operation.push_back(elapsed);
        state.SetIterationTime(elapsed);
        const std::string& last = folder.artistNames.back();
        select.push_back(Seconds([&] {
            SendDlgItemMessage(window, manager::IdArtists, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(last.c_str()));
            h.Pump();
        }));
    }
    Report(state, baseline, operation);
    state.counters["select_us"] = Median(select) * 1e6;
}

const bench::Figure figures[] = {
    {"BM_StartUpFillsTheArtists", "ratio", bench::AtMost(4), "x one sequential read of the file"},
    {"BM_ExportTheWholeList", "ratio", bench::AtMost(5), "x one sequential read plus writing the list"},
    {"BM_ExportTheWholeList", "durable_ratio", bench::NoGoal(), "x one read plus replacing a file of the list's size durably"},
    {"BM_FillTheArtistListBox", "ratio", bench::NoGoal(), "x one sequential read of the file"},
    {"BM_FillTheArtistListBox", "select_us", bench::NoGoal(), "us, a selection near the end of the full list"},
};

}  // namespace

BENCHMARK(BM_StartUpFillsTheArtists)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTheWholeList)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTheArtistListBox)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
