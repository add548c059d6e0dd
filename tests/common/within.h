// Waits for an event in a test of processes or threads. A loaded machine
// (parallel ctest, a build beside it) may take many seconds for what takes
// a fraction of one alone, so a wait is bounded by a generous time, never by
// a count of tries, whose worth changes with the machine's speed.
#pragma once
#include <chrono>
#include <thread>

// Asks `done` every `every` until it holds or `limit` has passed; whether it
// held. It is asked once more at the end, so a slow last sleep costs no
// success.
template <class Done>
bool Within(std::chrono::steady_clock::duration limit, Done done,
            std::chrono::steady_clock::duration every = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(every);
    }
    return true;
}
