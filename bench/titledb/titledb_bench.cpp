// The title database against physical baselines on files of 1k, 10k and 100k
// records. Each iteration times the baseline and the operation back to back,
// so that noise on a shared machine hits both; the counter `ratio` is the
// median operation time over the median baseline time. `maxrss_kb` shows that
// memory does not grow with the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "bench/titledb/bench_files.h"
#include "titledb/manager_database.h"

namespace {

using bench::Median;

using Clock = std::chrono::steady_clock;
using bench::TBenchFile;

double Seconds(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the loop: untimed preparation, the timed baseline, then the operation
// (whose time is the benchmark's own), then untimed clean-up.
struct TRatioLoop {
    std::function<void()> prepare = [] {};
    std::function<void()> baseline;
    std::function<void()> operation;
    std::function<void()> cleanUp = [] {};

    void Run(benchmark::State& state) const {
        std::vector<double> baselineTimes, operationTimes;
        for (auto _ : state) {
            prepare();
            baselineTimes.push_back(Seconds(baseline));
            double elapsed = Seconds(operation);
            operationTimes.push_back(elapsed);
            state.SetIterationTime(elapsed);
            cleanUp();
        }
        double base = Median(baselineTimes);
        state.counters["ratio"] = Median(operationTimes) / base;
        state.counters["baseline_ms"] = base * 1e3;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["maxrss_kb"] = static_cast<double>(usage.ru_maxrss);
    }
};

bool Written(benchmark::State& state, const TBenchFile& file) {
    if (file.Size > 0) return true;
    state.SkipWithError(("the bench file could not be written: " + file.Path).c_str());
    return false;
}

int OpenRaw(const TBenchFile& file) { return ::open(file.Path.c_str(), O_RDWR | O_CLOEXEC); }

void ReadBaseline(int fd) { benchmark::DoNotOptimize(bench::ReadWholeFile(fd)); }

void BM_FindLast(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TTitleDatabase db;
    db.Open(file.Path.c_str());
    int fd = OpenRaw(file);
    TRatioLoop{[&] { db.FreeSlots(); }, [&] { ReadBaseline(fd); },
               [&] { benchmark::DoNotOptimize(db.Find(file.LastKey)); }}
        .Run(state);
    ::close(fd);
}

void BM_FindMissing(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TTitleDatabase db;
    db.Open(file.Path.c_str());
    int fd = OpenRaw(file);
    TRatioLoop{[&] { db.FreeSlots(); }, [&] { ReadBaseline(fd); },
               [&] { benchmark::DoNotOptimize(db.Find(bench::MissingKey)); }}
        .Run(state);
    ::close(fd);
}

void BM_StoreInPlace(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TTitleDatabase db;
    db.Open(file.Path.c_str());
    db.Find(file.LastKey);
    int fd = OpenRaw(file);
    int edits = 0;
    TRatioLoop{[&] { db.SetSlot(0, ("Edited title " + std::to_string(++edits % 10)).c_str()); },
               [&] { ReadBaseline(fd); }, [&] { benchmark::DoNotOptimize(db.Store()); }}
        .Run(state);
    ::close(fd);
}

void BM_StoreAppended(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TTitleDatabase db;
    db.Open(file.Path.c_str());
    int fd = OpenRaw(file);
    TRatioLoop{[&] {
                   db.FreeSlots();
                   db.Find(bench::MissingKey);
                   db.SetSlot(0, "A new disc");
               },
               [&] { ReadBaseline(fd); }, [&] { benchmark::DoNotOptimize(db.Store()); },
               [&] { bench::RestoreLength(file); }}
        .Run(state);
    ::close(fd);
}

// Deleting record 1 moves the whole file into a copy that replaces it, against
// the least such a crash-safe copy costs; the deleted record is then stored
// again at the end (untimed), so every iteration meets a file of the same size.
void BM_DeleteFirst(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TManagerDatabase manager;
    manager.Open(file.Path.c_str());
    TTitleDatabase player;
    player.Open(file.Path.c_str());
    int fd = OpenRaw(file);
    TRatioLoop{[&] {
                   manager.ReadRecord(1);
                   player.FreeSlots();
                   player.Find(manager.Key());
               },
               [&] { benchmark::DoNotOptimize(bench::CopyFsyncRename(fd, file.Path)); },
               [&] { benchmark::DoNotOptimize(manager.DeleteRecord(1)); }, [&] { player.Store(); }}
        .Run(state);
    ::close(fd);
}

void BM_FindTextPass(benchmark::State& state) {
    const TBenchFile& file = bench::FileOfRecords(static_cast<int>(state.range(0)));
    if (!Written(state, file)) return;
    TManagerDatabase manager;
    manager.Open(file.Path.c_str());
    int fd = OpenRaw(file);
    char text[40];
    TRatioLoop{[&] {
                   std::strcpy(text, "moon 42");  // never in the generated texts
                   manager.Rewind();
               },
               [&] { ReadBaseline(fd); }, [&] { benchmark::DoNotOptimize(manager.FindText(text)); }}
        .Run(state);
    ::close(fd);
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FindLast) SIZES;
BENCHMARK(BM_FindMissing) SIZES;
BENCHMARK(BM_StoreInPlace) SIZES;
BENCHMARK(BM_StoreAppended) SIZES;
BENCHMARK(BM_DeleteFirst) SIZES;
BENCHMARK(BM_FindTextPass) SIZES;

const bench::Figure figures[] = {
    {"BM_FindLast/1000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_FindLast/10000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_FindLast/100000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_FindMissing/1000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_FindMissing/10000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_FindMissing/100000", "ratio", bench::AtMost(2), "x one sequential read of the file"},
    {"BM_StoreInPlace/100000", "ratio", bench::NoGoal(), "x one sequential read of the file"},
    {"BM_StoreAppended/100000", "ratio", bench::NoGoal(), "x one sequential read of the file"},
    {"BM_DeleteFirst/1000", "ratio", bench::AtMost(3), "x reading, writing, syncing and renaming a copy"},
    {"BM_DeleteFirst/10000", "ratio", bench::AtMost(3), "x reading, writing, syncing and renaming a copy"},
    {"BM_DeleteFirst/100000", "ratio", bench::AtMost(1.3), "x reading, writing, syncing and renaming a copy"},
    {"BM_FindTextPass/1000", "ratio", bench::AtMost(3), "x one sequential read of the file"},
    {"BM_FindTextPass/10000", "ratio", bench::AtMost(3), "x one sequential read of the file"},
    {"BM_FindTextPass/100000", "ratio", bench::AtMost(1.5), "x one sequential read of the file"},
    {"BM_FindTextPass/100000", "maxrss_kb", bench::NoGoal(), "KB, the peak memory of the whole run, the largest file included"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
