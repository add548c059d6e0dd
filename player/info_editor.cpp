#include "player/info_editor.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int IdTrackName = 102;
constexpr int IdNext = 119;
constexpr int IdPrev = 120;
constexpr int IdTrackNumber = 200;
constexpr int IdArtist = 300;
constexpr int IdTitle = 400;
constexpr int FieldLimit = 40;
}  // namespace

TInfoEditor::TInfoEditor(TWindow* parent) : TDialog(parent, "CDDBASEM"), Database(std::make_unique<TTitleDatabase>()) {
    Database->Init();
    Database->Open("SORVAN.RCD");
}

LRESULT TInfoEditor::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        SaveAll();
        break;
    case WM_CLOSE:
        ShowWindow(Handle(), SW_HIDE);
        return 0;
    case WM_DESTROY:
        SaveAll();  // the player is closing: keep what was typed last
        break;
    default:
        break;
    }
    return TDialog::WndProc(message, wParam, lParam);
}

void TInfoEditor::SetupWindow() {
    for (int id : {IdTrackName, IdArtist, IdTitle}) SendDlgItemMessage(Handle(), id, EM_LIMITTEXT, FieldLimit, 0);
    // Opened before any disc was looked up, the fields start empty: the
    // database has nothing to fill them with yet.
    for (int id : {IdTrackName, IdArtist, IdTitle}) SetDlgItemText(Handle(), id, "");
    SetDlgItemText(Handle(), IdTrackNumber, "01");
}

void TInfoEditor::Command(int id, int notifyCode) {
    switch (id) {
    case IdNext: Step(+1); break;
    case IdPrev: Step(-1); break;
    default:
        TDialog::Command(id, notifyCode);
    }
}

// Saves what was typed, then moves one track on or back within the record.
void TInfoEditor::Step(int delta) {
    AcceptOffer();
    SaveAll();
    int track = ShownTrack_ + delta;
    if (track < 1 || track > static_cast<int>(TrackSlots())) return;
    ShownTrack_ = static_cast<BYTE>(track);
    ShowTrack();
}

// An unknown disc brings the editor up once per arrival, not at every
// refresh, so a user who closed it is left alone while the disc stays. A
// visible editor follows the drive to another disc; one that already shows
// this disc keeps its place and what the user is typing.
void TInfoEditor::LoadDisc(DWORD discLength, BYTE trackCount) {
    if (!Database) return;
    TDiscKey key{discLength, trackCount};
    bool arrived = !DiscPresent || key != PresentKey;
    DiscPresent = true;
    PresentKey = key;
    bool known = Database->Find(key);
    TellDamage();
    bool visible = IsWindowVisible(Handle());
    bool alreadyShown = visible && ShowsRecord && key == ShownKey;
    bool popUp = !known && arrived;
    if (arrived) Suggested = popUp && Suggest ? Suggest() : std::nullopt;
    if (popUp || (visible && !alreadyShown)) ShowEditor();
}

void TInfoEditor::ShowEditor() {
    ShowWindow(Handle(), SW_SHOW);
    ShownKey = Database->Key();
    ShowsRecord = Database->Loaded();
    ShownTrack_ = 1;
    ShowTrack();
    char text[41] = "";
    Database->GetSlot(0, text);
    SetDlgItemText(Handle(), IdTitle, text);
    text[0] = '\0';
    Database->GetSlot(TrackSlots() + 1, text);
    SetDlgItemText(Handle(), IdArtist, text);
    SendDlgItemMessage(Handle(), IdTitle, EM_SETMODIFY, FALSE, 0);
    SendDlgItemMessage(Handle(), IdArtist, EM_SETMODIFY, FALSE, 0);
    if (Suggested) {
        Offer(IdTitle, Suggested->Title);
        Offer(IdArtist, Suggested->Artist);
    }
}

void TInfoEditor::ShowTrack() {
    char text[41] = "";
    Database->GetSlot(ShownTrack_, text);
    SetDlgItemText(Handle(), IdTrackName, text);
    SendDlgItemMessage(Handle(), IdTrackName, EM_SETMODIFY, FALSE, 0);
    if (Suggested && ShownTrack_ <= Suggested->Tracks.size()) Offer(IdTrackName, Suggested->Tracks[ShownTrack_ - 1]);
    char number[8];
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(ShownTrack_));
    SetDlgItemText(Handle(), IdTrackNumber, number);
}

void TInfoEditor::SaveAll() {
    if (!Database->Loaded()) return;
    SaveField(IdTitle, 0);
    SaveField(IdArtist, TrackSlots() + 1);
    SaveField(IdTrackName, ShownTrack_);
}

void TInfoEditor::SaveField(int control, unsigned slot) {
    if (!SendDlgItemMessage(Handle(), control, EM_GETMODIFY, 0, 0)) return;
    char text[FieldLimit + 1] = "";
    GetDlgItemText(Handle(), control, text, sizeof text);
    Database->SetSlot(slot, text);
    if (!Database->Store() && !StoreFailureTold && StoreFailed) {
        // The user's names would otherwise vanish without a word.
        StoreFailureTold = true;
        StoreFailed();
    }
    TellDamage();
    SendDlgItemMessage(Handle(), control, EM_SETMODIFY, FALSE, 0);
}

void TInfoEditor::GetTitle(char* dest) const { Database->GetSlot(0, dest); }

void TInfoEditor::GetArtist(char* dest) const {
    if (Database->Loaded()) Database->GetSlot(TrackSlots() + 1, dest);
}

void TInfoEditor::GetTrackName(BYTE track, char* dest) const {
    if (Database->Loaded()) Database->GetSlot(track, dest);
}

void TInfoEditor::TellDamage() {
    if (DamageTold || !Damaged || !Database->DamagedAt()) return;
    DamageTold = true;
    Damaged(*Database->DamagedAt());
}

// A suggested name goes only into a field the record leaves empty. It is
// not marked as changed: activating or leaving the editor stores only what
// the user typed.
void TInfoEditor::Offer(int control, const std::string& text) {
    if (text.empty() || GetWindowTextLength(GetDlgItem(Handle(), control)) > 0) return;
    SetDlgItemText(Handle(), control, text.c_str());
}

// Moving to another track confirms the names offered: the fields as they
// stand and every other track's suggested name go into the record.
void TInfoEditor::AcceptOffer() {
    if (!Suggested) return;
    std::size_t tracks = std::min<std::size_t>(TrackSlots(), Suggested->Tracks.size());
    for (unsigned track = 1; track <= tracks; ++track) {
        char text[FieldLimit + 1] = "";
        Database->GetSlot(track, text);
        if (track != ShownTrack_ && text[0] == '\0') Database->SetSlot(track, Suggested->Tracks[track - 1].c_str());
    }
    Suggested.reset();
    for (int id : {IdTitle, IdArtist, IdTrackName}) SendDlgItemMessage(Handle(), id, EM_SETMODIFY, TRUE, 0);
}

unsigned TInfoEditor::TrackSlots() const { return Database->Key().TrackCount; }
