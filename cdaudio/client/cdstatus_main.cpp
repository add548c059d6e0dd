// sorvane-cdstatus: shows what the shared CD drive is doing, through the same
// device the programs use. Optional verbs act on the drive first:
//   sorvane-cdstatus [play N | stop | pause | eject | load | volume L R]
// Prints one "key: value" line per fact, so scripts can read it.
//   sorvane-cdstatus drives
// lists the CD-ROM drives on this machine without asking the device server.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cdaudio/client/client.h"
#include "cdaudio/client/shared_drive.h"
#include "cdaudio/client/shared_drive_guard.h"
#include "cdaudio/server/drive_list.h"
#include "suite/identity.h"
#include "platform/command_line.h"

namespace {

const char kUsage[] = "sorvane-cdstatus [drives | play N | stop | pause | eject | load | volume L R]";

// A verb and the number of words it takes, checked before the drive is
// opened: a mistyped command must not start the server or touch the disc.
bool KnownVerb(int argc, char** argv) {
    if (argc == 1) return true;
    const std::string verb = argv[1];
    if (verb == "play") return argc == 3;
    if (verb == "volume") return argc == 4;
    return argc == 2 && (verb == "drives" || verb == "stop" || verb == "pause" || verb == "eject" || verb == "load");
}

const char* ModeName(DWORD mode) {
    switch (mode) {
    case MCI_MODE_NOT_READY: return "not ready";
    case MCI_MODE_STOP: return "stop";
    case MCI_MODE_PLAY: return "play";
    case MCI_MODE_SEEK: return "seek";
    case MCI_MODE_PAUSE: return "pause";
    case MCI_MODE_OPEN: return "open";
    default: return "unknown";
    }
}

bool Status(UINT device, DWORD item, DWORD* answer, DWORD track = 0) {
    MCI_STATUS_PARMS status;
    status.dwItem = item;
    status.dwTrack = track;
    DWORD result = mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0), &status);
    *answer = status.dwReturn;
    return result == 0;
}

DWORD Act(UINT device, int argc, char** argv) {
    std::string verb = argv[1];
    MCI_GENERIC_PARMS generic;
    MCI_SET_PARMS set;
    if (verb == "play" && argc > 2) {
        MCI_PLAY_PARMS play;
        play.dwFrom = MCI_MAKE_TMSF(static_cast<BYTE>(std::atoi(argv[2])), 0, 0, 0);
        return mciSendCommand(device, MCI_PLAY, MCI_FROM, &play);
    }
    if (verb == "stop") return mciSendCommand(device, MCI_STOP, MCI_WAIT, &generic);
    if (verb == "pause") return mciSendCommand(device, MCI_PAUSE, MCI_WAIT, &generic);
    if (verb == "eject") return mciSendCommand(device, MCI_SET, MCI_SET_DOOR_OPEN | MCI_WAIT, &set);
    if (verb == "load") return mciSendCommand(device, MCI_SET, MCI_SET_DOOR_CLOSED | MCI_WAIT, &set);
    if (verb == "volume" && argc > 3)
        return auxSetVolume(0, MAKELONG(static_cast<WORD>(std::strtoul(argv[2], nullptr, 0)),
                                        static_cast<WORD>(std::strtoul(argv[3], nullptr, 0))));
    return MCIERR_UNRECOGNIZED_COMMAND;
}

// One line per drive: its device, what it says it is, and whether a disc is in.
int PrintDrives() {
    auto drives = cdaudio::ListDrives();
    if (drives.empty()) {
        std::printf("no CD-ROM drive found\n");
        return 0;
    }
    for (const auto& drive : drives) {
        std::string name = drive.vendor + (drive.vendor.empty() || drive.model.empty() ? "" : " ") + drive.model;
        std::printf("drive: %s%s%s, %s\n", drive.device.c_str(), name.empty() ? "" : ", ", name.c_str(),
                    !drive.disc ? "no disc" : drive.audio ? "audio disc" : "data disc");
    }
    return 0;
}

void Print(UINT device) {
    DWORD mode = 0, position = 0, tracks = 0, length = 0, volume = 0;
    Status(device, MCI_STATUS_MODE, &mode);
    std::printf("mode: %s (%u)\n", ModeName(mode), mode);
    if (auxGetVolume(0, &volume) == 0) std::printf("volume: 0x%04X 0x%04X\n", LOWORD(volume), HIWORD(volume));
    if (!Status(device, MCI_STATUS_POSITION, &position)) return;
    std::printf("track: %02u\nposition: %02u:%02u:%02u\n", MCI_TMSF_TRACK(position), MCI_TMSF_MINUTE(position),
                MCI_TMSF_SECOND(position), MCI_TMSF_FRAME(position));
    Status(device, MCI_STATUS_NUMBER_OF_TRACKS, &tracks);
    Status(device, MCI_STATUS_LENGTH, &length);
    std::printf("tracks: %02u\ndisc length: %02u:%02u:%02u\n", tracks, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length),
                MCI_MSF_FRAME(length));
    for (DWORD t = 1; t <= tracks && t < 100; ++t) {
        if (Status(device, MCI_STATUS_LENGTH, &length, t))
            std::printf("track %02u length: %02u:%02u:%02u\n", t, MCI_MSF_MINUTE(length), MCI_MSF_SECOND(length),
                        MCI_MSF_FRAME(length));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const platform::CommandLineRules rules{
        .program = "sorvane-cdstatus",
        .version = SORVANE_VERSION,
        .usage = std::string(kUsage) +
                 "\nShows what the shared CD drive is doing, after the verb's action on it.\n"
                 "  --help     show this and end\n"
                 "  --version  show the version and end",
        .operands = true};
    if (auto code = platform::AnswerCommandLine(argc, argv, rules, std::cout, std::cerr)) return *code;
    if (!KnownVerb(argc, argv)) {
        std::fprintf(stderr, "usage: %s\n", kUsage);
        return 2;
    }
    platform::UseFolderNames(suite::Folders());
    if (argc == 2 && std::string(argv[1]) == "drives") return PrintDrives();
    cdaudio::SharedDriveGuard drive;
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    DWORD result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open);
    auto info = cdaudio::SharedDriveInfo();
    if (info) std::printf("server pid: %d\n%s\n", info->pid, info->text.c_str());
    if (result != 0) {
        // What the client found on the way (no answer in time, refused, the
        // server's last words when it exited), not a guess.
        std::string found = info ? cdaudio::ServerError(info) : cdaudio::ServerProblem();
        std::fprintf(stderr, "sorvane-cdstatus: cannot open the CD device (error %u)%s%s\n", result,
                     found.empty() ? "" : ": ", found.c_str());
        return 2;
    }
    int code = 0;
    if (argc > 1 && (result = Act(open.wDeviceID, argc, argv)) != 0) {
        std::fprintf(stderr, "sorvane-cdstatus: %s failed (error %u)\n", argv[1], result);
        code = 1;
    }
    Print(open.wDeviceID);
    MCI_GENERIC_PARMS close;
    mciSendCommand(open.wDeviceID, MCI_CLOSE, MCI_WAIT, &close);
    return code;
}
