// The program's first connection to the server, made on a thread of its
// own while the program builds its window.
#include <unistd.h>

#include <future>
#include <mutex>

#include "cdaudio/client/client.h"
#include "cdaudio/client/server_reach.h"
#include "cdaudio/wire/server_paths.h"

namespace cdaudio {
namespace {

// The connection ConnectAhead makes, until the program's first Connect
// takes it. Destroyed with the program's statics, which waits for a
// connection still being made.
struct TConnectionAhead {
    std::mutex mutex;
    std::filesystem::path runtime;
    std::future<int> fd;
};

TConnectionAhead& ConnectionAhead() {
    static TConnectionAhead ahead;
    return ahead;
}

}  // namespace

std::optional<int> reach::TakeConnectionAhead(const std::filesystem::path& runtime) {
    TConnectionAhead& ahead = ConnectionAhead();
    std::lock_guard lock(ahead.mutex);
    if (!ahead.fd.valid()) return std::nullopt;
    int fd = ahead.fd.get();
    if (ahead.runtime == runtime) return fd;
    if (fd >= 0) ::close(fd);
    return std::nullopt;
}

void ConnectAhead() {
    TConnectionAhead& ahead = ConnectionAhead();
    std::lock_guard lock(ahead.mutex);
    if (ahead.fd.valid()) return;
    ahead.runtime = platform::RuntimeDirectory();
    if (ahead.runtime.empty()) return;
    ahead.fd = std::async(std::launch::async, [runtime = ahead.runtime] { return ConnectOrStartServer(runtime); });
}

}  // namespace cdaudio
