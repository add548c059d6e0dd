// Names the disc in the shared drive in SORVAN.RCD of the current folder,
// under the key the player looks it up by, as a user does in the player's
// editor. Texts are passed as they are stored (Windows ANSI).
//   name_disc TITLE ARTIST [TRACK-NAME ...]
#include <cstdio>

#include "cdaudio/client/shared_drive_guard.h"
#include "identity/folders_for_tests.h"
#include "platform/mci.h"
#include "titledb/title_database.h"

namespace {

DWORD Status(UINT device, DWORD item) {
    MCI_STATUS_PARMS status;
    status.dwItem = item;
    status.dwTrack = 0;
    mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
    return status.dwReturn;
}

}  // namespace

int main(int argc, char** argv) {
    suite::NameFoldersForTests();
    if (argc < 3) {
        std::fprintf(stderr, "usage: name_disc TITLE ARTIST [TRACK-NAME ...]\n");
        return 2;
    }
    cdaudio::SharedDriveGuard drive;
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "CDAUDIO";
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open) != 0) return 1;
    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
    BYTE tracks = LOBYTE(Status(open.wDeviceID, MCI_STATUS_NUMBER_OF_TRACKS));
    DWORD length = Status(open.wDeviceID, MCI_STATUS_LENGTH);
    MCI_GENERIC_PARMS close;
    mciSendCommand(open.wDeviceID, MCI_CLOSE, MCI_WAIT, &close);

    TTitleDatabase db;
    db.Init();
    if (tracks < 2 || db.Open("SORVAN.RCD") != 0) return 1;
    db.Find(TDiscKey{length, tracks});
    db.SetSlot(0, argv[1]);
    for (int i = 3; i < argc && i - 2 <= tracks; ++i) db.SetSlot(static_cast<unsigned>(i - 2), argv[i]);
    db.SetSlot(tracks + 1u, argv[2]);
    return db.Store() ? 0 : 1;
}
