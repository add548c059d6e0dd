#include "player/info_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cddb/collection.h"
#include "names/musicbrainz_disc_id.h"
#include "platform/combo_box.h"
#include "platform/files.h"
#include "platform/user_folders.h"
#include "player/cddb_names.h"
#include "player/control_names.h"

namespace {
constexpr int IdTrackName = 102;
constexpr int IdNext = 119;
constexpr int IdPrev = 120;
constexpr int IdTrackNumber = 200;
constexpr int IdArtist = 300;
constexpr int IdTitle = 400;
constexpr int FieldLimit = 40;
constexpr int IdNamesStatus = 105;
constexpr int IdAnswers = 106;
constexpr int IdAddToMusicBrainz = 107;
constexpr int IdLookOnline = 108;
// Posted by the lookup's worker thread when it is done; wParam its ticket.
constexpr UINT WM_NAMESFOUND = WM_USER + 60;
// Posted to itself: the lookup starts (and the question is asked) from the
// message loop, never from inside the player's poll that found the disc.
constexpr UINT WM_LOOKUPONLINE = WM_USER + 61;

// One line of a field: cut to what a field holds, nothing that breaks it.
std::string FieldText(const std::string& text) {
    std::string line = text.substr(0, FieldLimit);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}

// "Artist / Title (1999, GB)": what tells one answer from another.
std::string AnswerLine(const names::TCandidate& answer) {
    std::string line = answer.Artist + " / " + answer.Title;
    std::string details = answer.Year;
    if (!answer.Where.empty()) details += (details.empty() ? "" : ", ") + answer.Where;
    if (!details.empty()) line += " (" + details + ")";
    return line;
}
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
    case WM_NAMESFOUND:
        NamesFound(wParam);
        return 0;
    case WM_LOOKUPONLINE:
        if (std::exchange(LookupWanted, false) && DiscPresent && PresentKey == WantedKey) LookUpOnline(true);
        return 0;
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
    CheckDlgButton(Handle(), IdLookOnline, OnlineAnswer() == TOnlineAnswer::Yes ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(GetDlgItem(Handle(), IdAddToMusicBrainz), SW_HIDE);
}

void TInfoEditor::Command(int id, int notifyCode) {
    switch (id) {
    case IdNext: Step(+1); break;
    case IdPrev: Step(-1); break;
    case IdAnswers:
        if (notifyCode == CBN_SELCHANGE)
            ChooseAnswer(static_cast<int>(SendDlgItemMessage(Handle(), IdAnswers, CB_GETCURSEL, 0, 0)), true);
        break;
    case IdAddToMusicBrainz:
        if (LookupToc && OpenPage) OpenPage(names::MusicBrainzAttachUrl(OnlineSettings().MusicBrainzUrl, *LookupToc));
        break;
    case IdLookOnline: OnlineClicked(); break;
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
    if (arrived) {
        ForgetAnswers();
        StoredSinceArrival = false;
    }
    DiscPresent = true;
    PresentKey = key;
    bool known = Database->Find(key);
    PresentUnknown = !known;
    TellDamage();
    bool visible = IsWindowVisible(Handle());
    bool alreadyShown = visible && ShowsRecord && key == ShownKey;
    bool popUp = !known && arrived;
    if (popUp && Suggest) {
        Offered = Suggest();
        OfferedKey = key;
    }
    if (popUp || (visible && !alreadyShown)) ShowEditor();
    if (popUp && !Offered && !LookupWanted) {
        LookupWanted = true;
        WantedKey = key;
        PostMessage(Handle(), WM_LOOKUPONLINE, 0, 0);
    }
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
    if (stored && DiscPresent && Database->Key() == PresentKey) StoredSinceArrival = true;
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

// ---- names from the internet ----

// Only for the disc in the drive, shown in the editor, and only after the
// user said yes: `ask` puts the question the first time.
void TInfoEditor::LookUpOnline(bool ask) {
    if (!DiscToc || !DiscPresent) return;
    std::optional<cddb::TToc> toc = DiscToc();
    if (!toc) return;
    // The question is modal: the player may be closed while it is up, and
    // this editor with it.
    std::weak_ptr<bool> alive = Alive;
    bool allowed = ask ? OnlineAllowed(Handle()) : OnlineAnswer() == TOnlineAnswer::Yes;
    if (alive.expired()) return;
    CheckDlgButton(Handle(), IdLookOnline, allowed ? BST_CHECKED : BST_UNCHECKED);
    if (!allowed) return;
    LookupToc = toc;
    LookupKey = PresentKey;
    SetStatus("Looking up names ...");
    Online.Start(*toc, Handle(), WM_NAMESFOUND);
}

// Each service's answers come as soon as they are in; the lookup is still
// under way ("Looking up names ...") until the last service is done.
void TInfoEditor::NamesFound(WPARAM ticket) {
    std::optional<names::TLookupResult> result = Online.Take(ticket);
    if (!result || !DiscPresent || PresentKey != LookupKey) return;
    if (result->Candidates != Answers) TakeAnswers(std::move(result->Candidates));
    if (!result->Finished) return;
    if (Answers.empty()) {
        // A server that is down, no network, too slow, or no match: the
        // user can name the disc, and add it to MusicBrainz for everyone.
        SetStatus("No names found");
        ShowWindow(GetDlgItem(Handle(), IdAddToMusicBrainz), SW_SHOW);
        return;
    }
    SetStatus("");
}

// Later answers may come ahead of earlier ones (MusicBrainz's before the
// CDDB server's): the best of them all fills the fields, unless the user
// picked an answer already, which stays picked.
void TInfoEditor::TakeAnswers(std::vector<names::TCandidate> answers) {
    Answers = std::move(answers);
    ShowAnswers();
    if (!PickedAnswer) {
        ChooseAnswer(0, false);
        return;
    }
    auto picked = std::find(Answers.begin(), Answers.end(), *PickedAnswer);
    if (picked != Answers.end())
        SendDlgItemMessage(Handle(), IdAnswers, CB_SETCURSEL, static_cast<WPARAM>(picked - Answers.begin()), 0);
}

void TInfoEditor::ShowAnswers() {
    SendDlgItemMessage(Handle(), IdAnswers, CB_RESETCONTENT, 0, 0);
    for (const names::TCandidate& answer : Answers) {
        std::string line = AnswerLine(answer);
        SendDlgItemMessage(Handle(), IdAnswers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// The answer's names are offered as a disc's own names are: they reach the
// database only when the user takes them. Typed text wins over an answer
// that arrives by itself, and names the user already took stay; an answer
// the user picks fills every field.
void TInfoEditor::ChooseAnswer(int index, bool userChose) {
    if (index < 0 || static_cast<std::size_t>(index) >= Answers.size()) return;
    if (!userChose) SendDlgItemMessage(Handle(), IdAnswers, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const names::TCandidate& answer = Answers[static_cast<std::size_t>(index)];
    if (userChose) PickedAnswer = answer;
    CacheAnswer(answer);
    if (!ShowsRecord || ShownKey != LookupKey || (!userChose && StoredSinceArrival)) return;
    TDiscNames offered{FieldText(answer.Artist), FieldText(answer.Title), {}};
    for (const std::string& track : answer.Tracks) offered.Tracks.push_back(FieldText(track));
    Offered = std::move(offered);
    OfferedKey = LookupKey;
    const std::pair<int, unsigned> fields[] = {{IdTitle, 0}, {IdArtist, TrackSlots() + 1}, {IdTrackName, ShownTrack_}};
    for (auto [control, slot] : fields) {
        if (!userChose && SendDlgItemMessage(Handle(), control, EM_GETMODIFY, 0, 0)) continue;
        char text[FieldLimit + 1];
        SlotText(slot, text);
        SetDlgItemText(Handle(), control, text);
        SendDlgItemMessage(Handle(), control, EM_SETMODIFY, FALSE, 0);
    }
}

// Kept in the local CDDB folder (~/.cddb when the user chose none), so the
// disc is named without the network next time, and exported with the rest.
void TInfoEditor::CacheAnswer(const names::TCandidate& answer) {
    if (!LookupToc) return;
    std::optional<std::filesystem::path> folder = CddbFolder();
    if (!folder) {
        folder = platform::HomeDirectory() / ".cddb";
        std::error_code error;
        std::filesystem::create_directories(*folder, error);
    }
    cddb::TXmcdNames names{answer.Artist, answer.Title, answer.Tracks};
    cddb::WriteToCollection(*folder, *LookupToc, names, names::SourceName(answer.Source));
}

void TInfoEditor::ForgetAnswers() {
    Online.Forget();
    Answers.clear();
    PickedAnswer.reset();
    LookupToc.reset();
    SendDlgItemMessage(Handle(), IdAnswers, CB_RESETCONTENT, 0, 0);
    ShowWindow(GetDlgItem(Handle(), IdAddToMusicBrainz), SW_HIDE);
    SetStatus("");
}

// The player's status line 1 may hold its own text (the queue's): the
// editor clears only what it put there.
void TInfoEditor::SetStatus(const char* text) {
    if (StatusText == text) return;
    StatusText = text;
    SetDlgItemText(Handle(), IdNamesStatus, text);
    if (StatusShown) StatusShown(text);
}

void TInfoEditor::OnlineClicked() {
    bool on = IsDlgButtonChecked(Handle(), IdLookOnline) == BST_CHECKED;
    SetOnlineAnswer(on);
    if (!on) {
        Online.Forget();
        SetStatus("");
        return;
    }
    // Turned on for an unknown disc nobody named yet: look it up now.
    if (DiscPresent && PresentUnknown && !StoredSinceArrival && Answers.empty() && !Online.Running()) LookUpOnline(false);
}
