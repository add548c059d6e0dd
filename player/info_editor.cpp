#include "player/info_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/user_folders.h"
#include "player/control_names.h"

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
    SetControlNames(Handle(), player::InfoEditorNames());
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
    SaveAll(true);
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
    if (popUp && Suggest) {
        Offered = Suggest();
        OfferedKey = key;
    }
    if (popUp || (visible && !alreadyShown)) ShowEditor();
}

void TInfoEditor::ShowEditor() {
    ShowWindow(Handle(), SW_SHOW);
    ShownKey = Database->Key();
    ShowsRecord = Database->Loaded();
    // Names offered for another disc are forgotten once the editor shows a
    // different one.
    if (Offered && !(ShowsRecord && OfferedKey == ShownKey)) Offered.reset();
    ShownTrack_ = 1;
    ShowTrack();
    char text[41] = "";
    SlotText(0, text);
    SetDlgItemText(Handle(), IdTitle, text);
    SlotText(TrackSlots() + 1, text);
    SetDlgItemText(Handle(), IdArtist, text);
    SendDlgItemMessage(Handle(), IdTitle, EM_SETMODIFY, FALSE, 0);
    SendDlgItemMessage(Handle(), IdArtist, EM_SETMODIFY, FALSE, 0);
}

void TInfoEditor::ShowTrack() {
    char text[41] = "";
    SlotText(ShownTrack_, text);
    SetDlgItemText(Handle(), IdTrackName, text);
    SendDlgItemMessage(Handle(), IdTrackName, EM_SETMODIFY, FALSE, 0);
    char number[8];
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(ShownTrack_));
    SetDlgItemText(Handle(), IdTrackNumber, number);
}

// What the fields show for a slot: the names offered while the user has not
// taken them, else the record's. At most 40 characters, as a slot holds.
void TInfoEditor::SlotText(unsigned slot, char* text) const {
    text[0] = '\0';
    if (!Offered) {
        Database->GetSlot(slot, text);
        return;
    }
    const std::string* name = OfferedName(slot);
    if (!name) return;
    size_t length = std::min<size_t>(name->size(), FieldLimit);
    std::memcpy(text, name->data(), length);
    text[length] = '\0';
}

const std::string* TInfoEditor::OfferedName(unsigned slot) const {
    if (slot == 0) return &Offered->Title;
    if (slot == TrackSlots() + 1) return &Offered->Artist;
    if (slot <= Offered->Tracks.size()) return &Offered->Tracks[slot - 1];
    return nullptr;
}

// Offered names are taken when the user steps to another track or changes a
// field; an activation change alone (the pop-up itself, a close) takes none.
void TInfoEditor::SaveAll(bool stepping) {
    if (!Database->Loaded()) return;
    if (Offered && (stepping || AnyFieldModified())) TakeOffered();
    SaveField(IdTitle, 0);
    SaveField(IdArtist, TrackSlots() + 1);
    SaveField(IdTrackName, ShownTrack_);
}

// Every offered name goes into the record, then the record to the file in
// one store; fields the user changed are saved over them afterwards.
void TInfoEditor::TakeOffered() {
    char text[FieldLimit + 1];
    for (unsigned slot = 0; slot <= TrackSlots() + 1; ++slot) {
        SlotText(slot, text);
        Database->SetSlot(slot, text);
    }
    Offered.reset();
    Store();
}

bool TInfoEditor::AnyFieldModified() const {
    for (int id : {IdTitle, IdArtist, IdTrackName})
        if (SendDlgItemMessage(Handle(), id, EM_GETMODIFY, 0, 0)) return true;
    return false;
}

void TInfoEditor::SaveField(int control, unsigned slot) {
    if (!SendDlgItemMessage(Handle(), control, EM_GETMODIFY, 0, 0)) return;
    char text[FieldLimit + 1] = "";
    GetDlgItemText(Handle(), control, text, sizeof text);
    Database->SetSlot(slot, text);
    Store();
    SendDlgItemMessage(Handle(), control, EM_SETMODIFY, FALSE, 0);
}

void TInfoEditor::Store() {
    // A data folder the user may not write in keeps the file as it was.
    bool stored = platform::DataFolderWritable() && Database->Store();
    if (!stored && !StoreFailureTold && StoreFailed) {
        // The user's names would otherwise vanish without a word.
        StoreFailureTold = true;
        StoreFailed();
    }
    TellDamage();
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

unsigned TInfoEditor::TrackSlots() const { return Database->Key().TrackCount; }
