// Renders the manager's windows offscreen into a folder of PNG files:
//   sorvane-screenshots-manager OUTDIR
// A program of its own: the manager's resources share names with the
// player's (MainDlg, the EXIT button's faces), so the two cannot live in one.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "identity/folders_for_tests.h"
#include "manager/manager_dialog.h"
#include "manager/manager_ids.h"
#include "platform/harness.h"
#include "titledb/title_database.h"

namespace {

namespace fs = std::filesystem;

struct TShelfDisc {
    DWORD length;
    std::vector<const char*> texts;  // title, tracks, artist
};

// A small collection, named the way the player's editor stores names.
void FillTheShelf() {
    const TShelfDisc shelf[] = {
        {0x00002F0E, {"Night Ferry", "Departure", "Open Water", "Lighthouse", "Home Port", "Harbour Lights"}},
        {0x00103A2C, {"Tidal Atlas", "North Sea", "Dogger Bank", "Fisher", "German Bight", "Harbour Lights"}},
        {0x00052811, {"Moonshift", "Moonshift No. 1", "Moonshift No. 2", "Ebb", "Halfmoon Quartet"}},
        {0x00201512, {"Orla Live", "Intro", "Two Roads", "Late Train", "Encore", "Orla"}},
        {0x00023A00, {"Paper Lanterns", "Kite", "Glow", "ORLA"}},
        {0x00311B3B, {"Nova", "Ignition", "Burn", "Afterglow", "Drift", "Nova Quartet"}},
        {0x00132020, {"Network", "Signal", "Two", "Relay", "Counterpoint"}},
        {0x00090C01, {"Slow Hours", "Dawn", "Noon", "Dusk", "Midnight", "Vantrel Strings"}},
        {0x00181D30, {"Chansons du quai", "Le port", "Bleu", "\xC9" "dith Sorel"}},
        {0x00221045, {"Salle Pleyel", "Ouverture", "Rappel", "\xC9" "dith Sorel"}},
        {0x00140A22, {"Evening Lines", "Lamp", "Window", "Eden Row"}},
        {0x00230B07, {"Zero Hour", "Tick", "Tock", "Zed"}},
    };
    TTitleDatabase db;
    db.Init();
    db.Open("SORVAN.RCD");
    for (const TShelfDisc& disc : shelf) {
        auto tracks = static_cast<BYTE>(disc.texts.size() - 2);
        db.Find(TDiscKey{disc.length, tracks});
        for (unsigned i = 0; i < disc.texts.size(); ++i) db.SetSlot(i, disc.texts[i]);
        db.Store();
    }
}

void Choose(platform::Harness& h, HWND window, int list, const char* line, WORD notify) {
    LRESULT index = SendDlgItemMessage(window, list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line));
    SendDlgItemMessage(window, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(window, WM_COMMAND, MAKELONG(static_cast<WORD>(list), notify), static_cast<LPARAM>(GetDlgItem(window, list)));
    h.Pump();
}

bool Shot(platform::Harness& h, HWND window, const fs::path& file) {
    bool ok = h.Screenshot(window, file.string());
    std::cout << (ok ? "wrote " : "FAILED ") << file.string() << "\n";
    return ok;
}

bool ManagerWindows(const fs::path& out) {
    platform::Harness h;
    FillTheShelf();
    TManagerDialog manager;
    if (!manager.Create()) return false;
    HWND window = manager.Handle();
    ShowWindow(window, SW_SHOW);
    h.Pump();
    Choose(h, window, manager::IdArtists, "Harbour Lights", LBN_DBLCLK);
    Choose(h, window, manager::IdTitles, "Night Ferry", LBN_DBLCLK);
    Choose(h, window, manager::IdTracks, "Lighthouse", 0);
    bool ok = Shot(h, window, out / "manager.png");

    // An accented artist stands beside her plain letter, not after Z.
    Choose(h, window, manager::IdArtists, "\xC9" "dith Sorel", LBN_DBLCLK);
    Choose(h, window, manager::IdTitles, "Salle Pleyel", LBN_DBLCLK);
    ok &= Shot(h, window, out / "manager-accented-artist.png");

    h.OnModal([&](HWND box) {
        SetDlgItemText(box, manager::IdSearchText, "moon");
        ok &= Shot(h, box, out / "manager-find.png");
        SendMessage(box, WM_COMMAND, IDOK, 0);
    });
    SendMessage(window, WM_COMMAND, manager::IdFindTrack, 0);
    h.Pump();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    suite::NameFoldersForTests();
    if (argc != 2) {
        std::cerr << "usage: sorvane-screenshots-manager OUTDIR\n";
        return 2;
    }
    fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    fs::path scratch = fs::temp_directory_path() / ("sorvane-screenshots-manager-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    setenv("SORVANE_HOME", scratch.c_str(), 1);
    fs::current_path(scratch);
    bool ok = ManagerWindows(out);
    fs::current_path(out);
    fs::remove_all(scratch);
    return ok ? 0 : 1;
}
