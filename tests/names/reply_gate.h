// Holds a stand-in service's reply until the test opens it, or a while in
// any case, so that a failing test still ends.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_http {

class TReplyGate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Opened = true;
        }
        Changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait_for(hold, std::chrono::seconds(15), [this] { return Opened; });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Opened = false;
};

}  // namespace testing_http
