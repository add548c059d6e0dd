// A small HTTP/1.1 server on 127.0.0.1 for tests of the names services: each
// request is answered by the test's function, on a thread of its own, so a
// slow answer holds up no other. It stops (and ends every delay) when
// destroyed.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

struct TReply {
    TReply(int status, std::string body, std::vector<std::string> headers = {},
           std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : Status(status), Body(std::move(body)), Headers(std::move(headers)), Delay(delay) {}
    int Status = 200;
    std::string Body;
    std::vector<std::string> Headers;  // "Name: value"
    std::chrono::milliseconds Delay{0};  // before anything is sent
};

struct TRequestSeen {
    std::string Target;  // "/ws/2/discid/...?..."
    std::string UserAgent;
};

class TLoopbackServer {
public:
    explicit TLoopbackServer(std::function<TReply(const std::string& target)> answer);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
    std::vector<TRequestSeen> Requests() const;

private:
    void Accept();
    void Serve(int connection);

    std::function<TReply(const std::string&)> Answer;
    int Listener = -1;
    int Port = 0;
    mutable std::mutex Lock;
    std::condition_variable Stopping;
    bool Stop = false;
    std::vector<TRequestSeen> Seen;
    std::vector<std::thread> Threads;
    std::thread Acceptor;
};

// Answers by the start of the target: the first prefix that matches wins;
// anything else is a 404.
std::function<TReply(const std::string&)> Routes(std::vector<std::pair<std::string, TReply>> routes);

}  // namespace testing_http
