// A test's hand on the shared drive: one device instance kept open, one
// command per line of standard input ("play T" from the start of track T,
// "resume", "pause", "stop", "where"), each answered on standard output with
// the monotonic clock's reading just before the command went out, in
// microseconds, and the command's result: "sent 123456 0"; "where" adds the
// position the device shows, in sectors from the start of the disc. Sound tests set
// it beside a recording of the sound server, to see what followed which
// command and how soon.
#include <time.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "cdaudio/client/client.h"
#include "cdaudio/client/shared_drive_guard.h"
#include "suite/identity.h"

namespace {

long long MonotonicUs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace

int main() {
    platform::UseFolderNames(suite::Folders());
    cdaudio::SharedDriveGuard drive;
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    if (DWORD result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open)) {
        std::fprintf(stderr, "drive_command: cannot open the CD device (error %u)\n", result);
        return 2;
    }
    const UINT device = open.wDeviceID;
    MCI_SET_PARMS format;
    format.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &format);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        MCI_PLAY_PARMS play;
        MCI_GENERIC_PARMS generic;
        long long at = MonotonicUs();
        DWORD result = MCIERR_UNRECOGNIZED_COMMAND;
        if (int track = 0; verb == "play" && words >> track) {
            play.dwFrom = MCI_MAKE_TMSF(static_cast<BYTE>(track), 0, 0, 0);
            at = MonotonicUs();
            result = mciSendCommand(device, MCI_PLAY, MCI_FROM, &play);
        } else if (verb == "resume") {
            result = mciSendCommand(device, MCI_PLAY, 0, &play);
        } else if (verb == "pause") {
            result = mciSendCommand(device, MCI_PAUSE, MCI_WAIT, &generic);
        } else if (verb == "stop") {
            result = mciSendCommand(device, MCI_STOP, MCI_WAIT, &generic);
        }
        long long sectors = -1;
        if (verb == "where") {
            format.dwTimeFormat = MCI_FORMAT_MSF;
            mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &format);
            MCI_STATUS_PARMS status;
            status.dwItem = MCI_STATUS_POSITION;
            at = MonotonicUs();
            result = mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
            sectors = (MCI_MSF_MINUTE(status.dwReturn) * 60LL + MCI_MSF_SECOND(status.dwReturn)) * 75 +
                      MCI_MSF_FRAME(status.dwReturn);
            format.dwTimeFormat = MCI_FORMAT_TMSF;
            mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &format);
        }
        if (sectors >= 0) std::printf("sent %lld %u %lld\n", at, result, sectors);
        else std::printf("sent %lld %u\n", at, result);
        std::fflush(stdout);
    }
    MCI_GENERIC_PARMS close;
    mciSendCommand(device, MCI_CLOSE, MCI_WAIT, &close);
    return 0;
}
