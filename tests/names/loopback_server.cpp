#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_http {

TLoopbackServer::TLoopbackServer(std::function<TReply(const std::string&)> answer) : Answer(std::move(answer)) {
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(Listener, 16) != 0 ||
        getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no loopback socket");
    Port = ntohs(address.sin_port);
    Acceptor = std::thread([this] { Accept(); });
}

TLoopbackServer::~TLoopbackServer() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stop = true;
    }
    Stopping.notify_all();
    Acceptor.join();
    for (std::thread& thread : Threads) thread.join();
    close(Listener);
}

std::vector<TRequestSeen> TLoopbackServer::Requests() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Seen;
}

void TLoopbackServer::Accept() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (Stop) return;
        }
        pollfd waiting{Listener, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> hold(Lock);
        Threads.emplace_back([this, connection] { Serve(connection); });
    }
}

namespace {

std::string Header(const std::string& head, const std::string& name) {
    std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

void SendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client gave up (a size or time limit)
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

void TLoopbackServer::Serve(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t space = head.find(' ');
    std::string target = space == std::string::npos ? "" : head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    {
        std::lock_guard<std::mutex> hold(Lock);
        Seen.push_back({target, Header(head, "User-Agent")});
    }
    TReply reply = Answer(target);
    {
        std::unique_lock<std::mutex> hold(Lock);
        if (Stopping.wait_for(hold, reply.Delay, [this] { return Stop; })) {
            close(connection);
            return;
        }
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.Status) + " Reply\r\nContent-Length: " +
                           std::to_string(reply.Body.size()) + "\r\nConnection: close\r\n";
    for (const std::string& header : reply.Headers) response += header + "\r\n";
    response += "\r\n" + reply.Body;
    SendAll(connection, response);
    shutdown(connection, SHUT_WR);
    while (recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    close(connection);
}

std::function<TReply(const std::string&)> Routes(std::vector<std::pair<std::string, TReply>> routes) {
    return [routes = std::move(routes)](const std::string& target) {
        for (const auto& [prefix, reply] : routes)
            if (target.starts_with(prefix)) return reply;
        return TReply{404, "not here", {}, {}};
    };
}

}  // namespace testing_http
