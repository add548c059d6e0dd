// sorvane-cdserver: the per-user CD device server. Programs start it through
// the CD device on their first open; it ends by itself a few seconds after
// the last program has gone and nothing plays.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cdaudio/server/server.h"
#include "cdaudio/wire/server_paths.h"
#include "suite/identity.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
    const platform::CommandLineRules rules{
        .program = "sorvane-cdserver",
        .version = SORVANE_VERSION,
        .usage = "sorvane-cdserver\n"
                 "The per-user CD device server; the programs start it when they need the drive.\n"
                 "  --help     show this and end\n"
                 "  --version  show the version and end"};
    if (auto code = platform::AnswerCommandLine(argc, argv, rules, std::cout, std::cerr)) return *code;
    platform::UseFolderNames(suite::Folders());
    ::signal(SIGPIPE, SIG_IGN);
    cdaudio::ServerOptions options;
    options.runtimeDir = platform::RuntimeDirectory();
    if (options.runtimeDir.empty()) {
        std::cerr << "sorvane-cdserver: no private runtime folder\n";
        return 1;
    }
    if (const char* linger = std::getenv("SORVANE_CDSERVER_LINGER_MS")) options.lingerMs = std::atoi(linger);
    if (!::isatty(STDERR_FILENO)) {
        int log = ::open(cdaudio::ServerLogPath(options.runtimeDir).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
    }
    return cdaudio::RunServer(options);
}
