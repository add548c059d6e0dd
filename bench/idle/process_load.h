// What a running process costs the machine over a stretch of time: how often
// its threads woke (context switches, voluntary and forced, summed over all
// of them) and how much processor time they took, read from /proc. The
// processor time is the scheduler's own count in nanoseconds (schedstat),
// since utime and stime only move in steps of a clock tick (10 ms), too
// coarse for a process that is meant to take a few milliseconds a minute.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace bench {

struct TThreadLoad {
    std::string name;  // the thread's own, as the kernel keeps it
    uint64_t switches = 0;
    uint64_t cpuNs = 0;
};

// Every thread of the process as it stands now; empty when it is gone.
inline std::map<std::string, TThreadLoad> ReadThreads(pid_t pid) {
    std::map<std::string, TThreadLoad> threads;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        TThreadLoad load;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                load.switches += std::stoull(line.substr(line.find(':') + 1));
        }
        std::ifstream(task.path() / "schedstat") >> load.cpuNs;
        std::getline(std::ifstream(task.path() / "comm"), load.name);
        threads[task.path().filename().string()] = load;
    }
    return threads;
}

// The load of one process from the moment it is made: threads that start
// meanwhile count from nothing, threads that end meanwhile are not counted.
class TLoadSince {
public:
    explicit TLoadSince(pid_t pid) : pid_(pid), start_(ReadThreads(pid)) {}
    bool Alive() const { return !start_.empty(); }
    // Each thread's share since the start, by thread id.
    std::map<std::string, TThreadLoad> Threads() const {
        std::map<std::string, TThreadLoad> threads;
        for (auto [tid, now] : ReadThreads(pid_)) {
            auto before = start_.find(tid);
            if (before != start_.end()) {
                now.switches -= before->second.switches;
                now.cpuNs -= before->second.cpuNs;
            }
            threads[tid] = now;
        }
        return threads;
    }
    static TThreadLoad Sum(const std::map<std::string, TThreadLoad>& threads) {
        TThreadLoad total;
        for (const auto& [tid, load] : threads) {
            total.switches += load.switches;
            total.cpuNs += load.cpuNs;
        }
        return total;
    }

private:
    pid_t pid_;
    std::map<std::string, TThreadLoad> start_;
};

}  // namespace bench
