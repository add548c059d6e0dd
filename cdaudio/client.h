// A process's connection to the device server. One connection carries every
// instance the process opens; replies and notifications come back on it.
// A caller reads its own reply (no hand-off between threads on the status
// path); between calls a receiver thread reads the notifications and hands
// them to platform::MciNotify. Every wait has a timeout, so a server that
// hangs or dies never hangs the program.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "cdaudio/protocol.h"

namespace cdaudio {

class ServerConnection {
public:
    ~ServerConnection();
    // Connects to the running server, starting one when none answers.
    bool Connect();
    void Disconnect();
    bool Connected() const { return fd_ >= 0; }
    // One request and its reply; nullopt when the server is gone or silent.
    // A server silent past the time limit is stalled: later calls fail at
    // once, without asking, until its late answers have come.
    std::optional<wire::Reply> Call(const wire::Request& request);
    bool Stalled() const { return abandoned_ > 0 && !broken_; }
    // Sends raw bytes as one message (for tests of the server's input checks).
    bool SendRaw(const void* data, size_t size);

    std::function<void(const wire::Reply&)> onNotify;  // called on the thread that read it

private:
    enum class Read { Nothing, Packet, Closed };
    void Receive();
    Read ReadOne(std::optional<wire::Reply>& reply);
    int fd_ = -1;
    std::filesystem::path runtime_;
    std::thread receiver_;
    std::mutex callMutex_;  // one request in flight at a time
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<wire::Reply> reply_;  // a reply the receiver happened to read
    bool calling_ = false;              // a caller is reading the socket itself
    bool receiverReading_ = false;
    bool stopping_ = false;
    std::atomic<bool> broken_ = false;
    std::atomic<int> abandoned_ = 0;  // calls that gave up waiting for their reply
};

// Connects to the server's socket in `runtime`, or starts the server and
// waits for it under the start lock. Returns the socket or -1.
int ConnectOrStartServer(const std::filesystem::path& runtime);
// What the last failure to reach the server found, in words for a message
// ("... does not answer within 500 ms", "... refuses connections", "the CD
// device server exited: <its last log line>"); empty after an answer. The
// same words are written once to stderr when they first occur.
std::string ServerProblem();
// The server program: SORVANE_CDSERVER, else sorvane-cdserver beside this
// program (or in ../bin), else from PATH.
std::string ServerProgram();

}  // namespace cdaudio
