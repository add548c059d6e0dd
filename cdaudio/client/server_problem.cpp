// What the last failure to reach the server found, kept for the program's
// messages and said once on stderr.
#include <iostream>
#include <mutex>

#include "cdaudio/client/client.h"
#include "cdaudio/client/server_reach.h"

namespace cdaudio {
namespace {

std::mutex problemMutex;
std::string problem;      // what the last failure found
std::string problemSaid;  // the last one written to stderr

}  // namespace

namespace reach {

void Found(const std::string& what) {
    std::lock_guard lock(problemMutex);
    problem = what;
    if (what == problemSaid) return;
    problemSaid = what;
    std::cerr << "sorvane: " << what << "\n";
}

void Reached() {
    std::lock_guard lock(problemMutex);
    problem.clear();
}

std::string InFolder(const std::filesystem::path& runtime) { return "the CD device server in " + runtime.string(); }

}  // namespace reach

std::string ServerProblem() {
    std::lock_guard lock(problemMutex);
    return problem;
}

}  // namespace cdaudio
