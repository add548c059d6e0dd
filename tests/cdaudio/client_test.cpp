// The client's one reader per connection, against a scripted server in the
// test's own process: replies are matched to their calls by number, a late
// answer after a stall is dropped by its number, notifications reach their
// handler while a call waits, and an idle connection is left asleep.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "cdaudio/client/client.h"
#include "cdaudio/client/shared_drive.h"
#include "platform/mci.h"
#include "cdaudio/wire/server_paths.h"
#include "tests/common/within.h"
#include "tests/cdaudio/server_folders.h"

namespace cdaudio {
namespace {

using namespace std::chrono_literals;

// Listens where the client looks for the device server and answers as the
// test tells it: each request received is handed to the test, which decides
// what goes back.
class ScriptedServer {
public:
    explicit ScriptedServer(const std::filesystem::path& runtime) {
        std::filesystem::create_directories(runtime);
        listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, ServerSocketPath(runtime).c_str());
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
    }
    ~ScriptedServer() {
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
    }
    // The next request, or nullopt when none comes within the bound.
    std::optional<wire::Request> Next(std::chrono::milliseconds bound = 5s) {
        if (client_ < 0) client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        timeval timeout{static_cast<time_t>(bound.count() / 1000), static_cast<suseconds_t>(bound.count() % 1000 * 1000)};
        ::setsockopt(client_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        uint8_t buffer[wire::kMaxPacket];
        ssize_t size = ::recv(client_, buffer, sizeof buffer, 0);
        if (size <= 0) return std::nullopt;
        return wire::DecodeRequest(buffer, static_cast<size_t>(size));
    }
    void Send(const wire::Reply& reply) {
        auto bytes = wire::EncodeReply(reply);
        ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void Answer(const wire::Request& request, uint32_t result) {
        wire::Reply reply;
        reply.result = result;
        reply.sequence = request.sequence;
        Send(reply);
    }
    void Notify(uint32_t code) {
        wire::Reply note = wire::NotificationMessage({7, 5, code});
        Send(note);
    }

private:
    int listener_ = -1;
    int client_ = -1;
};

class CdAudioClient : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::testing::MakeServerFolders("cdcli-");
        server = std::make_unique<ScriptedServer>(platform::RuntimeDirectory());
        connection.onNotify = [this](const wire::Reply& note) {
            std::lock_guard lock(mutex);
            notes.push_back(wire::ReadNotification(note).code);
            noted.notify_all();
        };
        ASSERT_TRUE(connection.Connect());
    }
    void TearDown() override {
        connection.Disconnect();
        server.reset();
        std::filesystem::remove_all(root);
    }
    bool WaitForNotes(size_t count) {
        std::unique_lock lock(mutex);
        return noted.wait_for(lock, 5s, [&] { return notes.size() >= count; });
    }

    std::filesystem::path root;
    std::unique_ptr<ScriptedServer> server;
    ServerConnection connection;
    std::mutex mutex;
    std::condition_variable noted;
    std::vector<WPARAM> notes;
};

TEST_F(CdAudioClient, RepliesAreMatchedByNumberAndALateOneIsNeverAnotherCallsAnswer) {
    // The first call's answer is held back past the client's time limit.
    auto first = std::async(std::launch::async, [this] { return connection.Call(wire::PingRequest()); });
    auto held = server->Next();
    ASSERT_TRUE(held);
    EXPECT_FALSE(first.get()) << "a call waits no longer than its bound";
    EXPECT_TRUE(connection.Stalled());
    // Stalled, the client asks nothing new.
    EXPECT_FALSE(connection.Call(wire::PingRequest()));
    EXPECT_FALSE(server->Next(200ms)) << "a request went out to a stalled server";

    // The late answer comes after a notification and an answer to no call;
    // the first is delivered, the other two are dropped by their numbers.
    server->Notify(MCI_NOTIFY_SUCCESSFUL);
    wire::Reply stray;
    stray.result = 999;
    stray.sequence = held->sequence + 1000;
    server->Send(stray);
    server->Answer(*held, 111);
    Within(30s, [&] { return !connection.Stalled(); }, 10ms);
    EXPECT_FALSE(connection.Stalled());
    ASSERT_TRUE(WaitForNotes(1));

    // The next call gets its own answer, whatever arrives before it.
    auto next = std::async(std::launch::async, [this] { return connection.Call(wire::PingRequest()); });
    auto asked = server->Next();
    ASSERT_TRUE(asked);
    EXPECT_NE(asked->sequence, held->sequence);
    server->Answer(*held, 111);  // the same late answer again
    server->Notify(MCI_NOTIFY_ABORTED);
    server->Answer(*asked, 222);
    auto reply = next.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result, 222u);
    ASSERT_TRUE(WaitForNotes(2));
    std::lock_guard lock(mutex);
    EXPECT_EQ(notes, (std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_ABORTED}));
}

TEST_F(CdAudioClient, ANotificationArrivingWhileACallWaitsReachesItsHandler) {
    auto call = std::async(std::launch::async, [this] { return connection.Call(wire::PingRequest()); });
    auto asked = server->Next();
    ASSERT_TRUE(asked);
    server->Notify(MCI_NOTIFY_SUPERSEDED);
    ASSERT_TRUE(WaitForNotes(1)) << "the notification waited for the reply";
    server->Answer(*asked, 5);
    auto reply = call.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result, 5u);
}

TEST_F(CdAudioClient, AClosedConnectionFailsTheWaitingCallAtOnce) {
    auto call = std::async(std::launch::async, [this] { return connection.Call(wire::PingRequest()); });
    ASSERT_TRUE(server->Next());
    auto started = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_FALSE(call.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 400ms) << "the call waited out its bound";
    EXPECT_FALSE(connection.Stalled());
    EXPECT_FALSE(connection.Call(wire::PingRequest()));
}

// The player asks the shared drive what its output says; the answer comes
// from the server's info, whose "output: " line each real output words its
// own way.
TEST(CdAudioSharedDrive, TheOutputProblemIsReadFromTheServersInfo) {
    auto root = ::testing::MakeServerFolders("cdout-");
    ScriptedServer server(platform::RuntimeDirectory());
    UseSharedDrive();
    struct Case {
        const char* info;
        const char* problem;
    } cases[] = {
        {"driver: sim\noutput: sound server lost, connecting again (no sound)", "sound server lost"},
        {"driver: sim\noutput: no sound (null output)", "no sound server"},
        {"output: no sound (null output)\nerror: no drive", "no sound server"},
        {"driver: sim\noutput: sound server (PulseAudio), heard 40 ms after the display", ""},
        {"driver: sim\noutput: WAV file /tmp/no sound.wav", ""},
        {"driver: sim\nerror: output: no sound (null output)", ""},  // not an output line
        {"", ""},
    };
    for (const auto& c : cases) {
        auto asked = std::async(std::launch::async, [] { return platform::MciOutputProblem(); });
        auto request = server.Next();
        ASSERT_TRUE(request) << c.info;
        EXPECT_EQ(request->kind, wire::Kind::Info);
        wire::Reply reply = wire::InfoReply(ServerInfo{42, c.info});
        reply.sequence = request->sequence;
        server.Send(reply);
        EXPECT_EQ(asked.get(), c.problem) << c.info;
    }
    UninstallDrive();
    EXPECT_EQ(platform::MciOutputProblem(), "") << "no drive, nothing to say";
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace cdaudio
