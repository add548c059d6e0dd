/*
 * Runs the manager's main window, whose lists of artists, titles and tracks are filled from the
 * title database. The constructor opens the database, and SetupWindow reads it through once for
 * the artists. A double click on an artist or a track, or a text from the search box, then goes to
 * FillTitles, which fills the titles list and TitleEntries_ together. Later steps know a disc only
 * by its selected title and look up its record number and key with EntryTitled, so those two have
 * to stay in step. A deletion empties all three lists and reads the artists anew.
 */
#include "manager/manager_dialog.h"

#include <algorithm>
#include <filesystem>

#include "manager/artist_key.h"
#include "manager/control_names.h"
#include "manager/find_dialog.h"
#include "manager/list_export.h"
#include "manager/manager_ids.h"
#include "platform/ansi_collate.h"
#include "platform/filedlg.h"
#include "platform/msgbox.h"

using namespace manager;

namespace {
constexpr COLORREF ListBackground = RGB(128, 255, 255);
constexpr COLORREF ArtistColour = RGB(255, 0, 0);
constexpr COLORREF TitleColour = RGB(0, 128, 0);
constexpr COLORREF TrackColour = RGB(0, 0, 255);
constexpr COLORREF SystemWindowColour = RGB(255, 255, 255);
constexpr size_t PathRoom = 256;  // a 255-character path and its zero

// The artists, by number, in the order of the sorted artists list: as the
// system compares without regard to case, and in file order among artists
// it holds equal, as adding them in file order would leave the list. Each
// artist is weighed once, for the first 8 bytes of its sort key, which
// settle nearly every comparison with no text read; only artists alike in
// those are compared in full.
std::vector<std::uint32_t> InListOrder(const TArtistIndex& artists) {
    const auto count = static_cast<std::uint32_t>(artists.Size());
    struct TKeyed {
        std::uint64_t head;  // the key's first bytes, the first one highest; zeros behind a shorter key
        std::uint32_t number;
    };
    std::vector<TKeyed> keyed(count);
    std::string key;
    for (std::uint32_t number = 0; number < count; ++number) {
        // Every letter weighs at least one byte: the key of the first 8
        // letters starts as the whole text's key does.
        key.clear();
        platform::AppendAnsiSortKey(key, artists.Spelling(number).substr(0, 8));
        std::uint64_t head = 0;
        // The first key byte lands highest, so comparing two heads as numbers compares the keys
        // byte by byte. A key of the two bytes 0x41 0x42 becomes 0x4142000000000000, ahead of any
        // longer key that starts with them and goes on with a byte above zero.
        for (std::size_t i = 0; i < 8; ++i) head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        keyed[number] = {head, number};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const TKeyed& a, const TKeyed& b) {
        if (a.head != b.head) return a.head < b.head;
        int order = platform::CompareAnsiNoCase(artists.Spelling(a.number), artists.Spelling(b.number));
        // std::sort may swap elements that compare equal, so the number decides between them:
        // artists 3 and 7 with equal names come out as 3, 7.
        return order < 0 || (order == 0 && a.number < b.number);
    });
    std::vector<std::uint32_t> numbers(count);
    for (std::uint32_t i = 0; i < count; ++i) numbers[i] = keyed[i].number;
    return numbers;
}

}  // namespace

// Both the database and the brush are ready before there is a window, since SetupWindow reads the
// one and painting the lists uses the other.
TManagerDialog::TManagerDialog() : TDialog(nullptr, "MainDlg"), Database(std::make_unique<TManagerDatabase>()) {
    Database->Init();
    Database->Open(DatabaseFile);
    ListBrush = CreateSolidBrush(ListBackground);
}

// The window goes before the brush, because its lists are painted with the brush for as long as
// they exist.
TManagerDialog::~TManagerDialog() {
    if (IsWindow(Handle())) DestroyWindow(Handle());
    DeleteObject(ListBrush);
}

void TManagerDialog::GetWindowClass(WindowClass& cls) const {
    cls.iconResource = 501;
    cls.background = SystemWindowColour;
}

LRESULT TManagerDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLOR) {
        DWORD which = static_cast<DWORD>(lParam);
        // The low word of lParam is the control and the high word its kind: 0x0002012C means
        // control 0x012C of kind 2. A 0 from ListColours is returned as it is, without asking the
        // base class.
        return ListColours(static_cast<HDC>(wParam), static_cast<HWND>(LOWORD(which)), HIWORD(which));
    }
    return TDialog::WndProc(message, wParam, lParam);
}

// The base class comes first; naming and filling need the dialog's controls to exist.
void TManagerDialog::SetupWindow() {
    TDialog::SetupWindow();
    SetControlNames(Handle(), manager::MainWindowNames());
    FillArtists();
}

void TManagerDialog::Command(int id, int notifyCode) {
    switch (id) {
    case IdArtists:
        if (notifyCode == LBN_DBLCLK) ShowArtistDiscs();
        break;
    case IdTitles:
        if (notifyCode == LBN_DBLCLK) ShowDiscTracks();
        if (notifyCode == LBN_SELCHANGE) SelectDiscArtist();
        break;
    case IdTracks:
        if (notifyCode == LBN_DBLCLK) ShowTrackDiscs();
        break;
    case IdCreate: ExportList(); break;
    case IdDelete: DeleteDisc(); break;
    case IdFindTrack: FindDiscs(); break;
    // Posted, not sent, so this handler returns before the window starts to close.
    case IdExit: PostMessage(Handle(), WM_CLOSE, 0, 0); break;
    default: break;
    }
    TDialog::Command(id, notifyCode);
}

// ---- browsing ----

void TManagerDialog::FillArtists() {
    // TitleEntries_ keeps its entries until the next FillTitles. Nothing reaches them meanwhile,
    // because an emptied list has no selection and SelectedText fails.
    for (int list : {IdArtists, IdTitles, IdTracks}) SendDlgItemMessage(Handle(), list, LB_RESETCONTENT, 0, 0);
    // A refill (after a deletion) finds about as many artists as before.
    std::size_t before = ListedArtists.Size();
    ListedArtists.Clear();
    ListedArtists.Reserve(before);
    // Each artist as the file first spells it. Only the artist of each
    // record is looked at, where it was read.
    Database->Rewind();
    Database->ReadEachInPlace([&](const titledb::TRecordView& record) {
        bool added = false;
        ListedArtists.Add(record.Artist(), added);
    });
    std::vector<std::uint32_t> order = InListOrder(ListedArtists);
    // In the list's order, each line lands at its end: one comparison a line.
    SendDlgItemMessage(Handle(), IdArtists, LB_INITSTORAGE, ListedArtists.Size(),
                       static_cast<LPARAM>(ListedArtists.SpellingBytes()));
    // One string serves for all lines, so its memory is used again, and it supplies the closing
    // zero that LB_ADDSTRING reads up to.
    std::string line;
    for (std::uint32_t number : order) {
        line = ListedArtists.Spelling(number);
        SendDlgItemMessage(Handle(), IdArtists, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// Calls search until it returns -1; results of 4, 9 and -1 make two lines. Each call has to go on
// behind the last find, starting from the rewound file, and leave the found record current,
// because Key and GetSlot read from that one.
void TManagerDialog::FillTitles(const std::function<std::int32_t()>& search) {
    Database->Rewind();
    SendDlgItemMessage(Handle(), IdTitles, LB_RESETCONTENT, 0, 0);
    TitleEntries_.clear();
    char text[titledb::SlotSize];
    for (std::int32_t number = search(); number != -1; number = search()) {
        TTitleEntry entry;
        entry.RecordNumber = number;
        entry.Key = Database->Key();
        text[0] = '\0';
        // Slot 0 holds the title, the tracks follow from slot 1, and the artist comes last: with
        // 12 tracks it is slot 13.
        Database->GetSlot(Database->GetTrackCount() + 1u, text);
        entry.Artist.Assign(text);
        // Emptied again, so that the artist could not pass for the title if GetSlot wrote nothing.
        // The title is read last because text is also what the list receives below.
        text[0] = '\0';
        Database->GetSlot(0, text);
        entry.Title.Assign(text);
        TitleEntries_.push_back(entry);
        SendDlgItemMessage(Handle(), IdTitles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void TManagerDialog::ShowArtistDiscs() {
    std::string artist;
    if (!SelectedText(IdArtists, artist)) return;
    // The lambda refers to the local artist, which is fine because FillTitles makes all its calls
    // before it returns. The text was copied out of the list beforehand.
    FillTitles([&] { return Database->FindByArtist(artist.c_str()); });
}

void TManagerDialog::ShowDiscTracks() {
    std::string title;
    if (!SelectedText(IdTitles, title)) return;
    const TTitleEntry* entry = EntryTitled(title, false);
    if (!entry) return;
    // The entry holds no track names, so the record is read again by its number. If that yields no
    // record, the tracks list is left empty instead of showing the tracks of another disc.
    Database->ReadRecord(static_cast<std::uint32_t>(entry->RecordNumber));
    SendDlgItemMessage(Handle(), IdTracks, LB_RESETCONTENT, 0, 0);
    if (!Database->HasRecord()) return;
    char name[titledb::SlotSize];
    for (unsigned track = 1; track <= Database->GetTrackCount(); ++track) {
        name[0] = '\0';
        Database->GetSlot(track, name);
        SendDlgItemMessage(Handle(), IdTracks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}

void TManagerDialog::SelectDiscArtist() {
    std::string title;
    if (!SelectedText(IdTitles, title)) return;
    // Case is ignored here, while showing tracks and deleting ask for the exact title: this step
    // only moves a selection.
    const TTitleEntry* entry = EntryTitled(title, true);
    if (!entry) return;
    std::string artist(entry->Artist.Text());
    // Starting at -1 searches from the first line. LB_SELECTSTRING ignores case and takes the
    // first line that begins with the text, which also finds an artist the list spells with other
    // capitals.
    SendDlgItemMessage(Handle(), IdArtists, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(artist.c_str()));
}

void TManagerDialog::ShowTrackDiscs() {
    std::string track;
    if (!SelectedText(IdTracks, track)) return;
    // Only the titles list is replaced; the tracks stay, so another of them can be looked up next.
    FillTitles([&] { return Database->FindTrack(track.c_str()); });
}

// Sets the text colour of one of the three lists and returns the brush for its background. For any
// other control 0 is returned and the device context is left untouched.
LRESULT TManagerDialog::ListColours(HDC dc, HWND control, WORD kind) {
    if (kind != CTLCOLOR_LISTBOX) return 0;
    switch (GetDlgCtrlID(control)) {
    case IdArtists: SetTextColor(dc, ArtistColour); break;
    case IdTitles: SetTextColor(dc, TitleColour); break;
    case IdTracks: SetTextColor(dc, TrackColour); break;
    default: return 0;
    }
    // Without this the text would be drawn on boxes of the context's own background colour instead
    // of directly on the brush's.
    SetBkMode(dc, TRANSPARENT);
    return static_cast<LRESULT>(ListBrush);
}

// ---- the buttons ----

void TManagerDialog::FindDiscs() {
    // Needs no initial value: the box's constructor empties it, and OK fills it.
    char searchText[TFindDialog::BufferSize];
    TFindDialog box(this, searchText);
    if (box.Execute() != IDOK) return;
    FillTitles([&] { return Database->FindText(searchText); });
}

void TManagerDialog::DeleteDisc() {
    std::string title;
    if (!SelectedText(IdTitles, title)) return;
    const TTitleEntry* found = EntryTitled(title, false);
    if (!found) return;
    // A copy, because found points into TitleEntries_ and is good only until the next FillTitles;
    // the number and key have to last through the question and the deletion.
    const TTitleEntry entry = *found;
    std::string question = "Delete CD titled:\n'" + title + "'\n\nAre you sure?";
    if (BWCCMessageBox(Handle(), question.c_str(), AppTitle, MB_YESNO) != IDYES) return;

    // The record number was taken when list 102 was filled; it is removed
    // only if it still stands for this disc (another manager's deletion
    // may have moved another disc to it), checked and removed in one go.
    using TOutcome = TManagerDatabase::TDeleteOutcome;
    TOutcome outcome = Database->DeleteRecord(static_cast<std::uint32_t>(entry.RecordNumber), entry.Key);
    // Done whatever the outcome, and before any message, which may say that the lists were
    // refreshed. It also empties the titles list, whose record numbers may now stand for other
    // discs.
    FillArtists();
    if (outcome == TOutcome::NotFound)
        TellFailure("The CD titled '" + title + "' was not deleted: the database " + DatabaseFile +
                    " changed meanwhile, and the lists were refreshed.");
    else if (outcome == TOutcome::Failed)
        TellFailure("The CD titled '" + title + "' could not be deleted from " + DatabaseFile + ".");
}

void TManagerDialog::ExportList() {
    char path[PathRoom] = "";
    OPENFILENAME ofn;
    ofn.hwndOwner = Handle();
    // Pairs of a name and a pattern, each ended by a zero; the literal's own closing zero ends the
    // whole list.
    ofn.lpstrFilter = "List Files (*.LST)\0*.lst\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "lst";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileName(&ofn)) return;

    std::error_code error;
    // The full path is only for the messages; the file is written under the name as chosen. With
    // the error argument a failure does not throw, and the chosen name is shown instead.
    std::filesystem::path full = std::filesystem::absolute(path, error);
    std::string fullPath = error ? std::string(path) : full.string();
    std::string summary;
    if (!WriteListFile(*Database, ArtistLines(), path, fullPath, summary)) {
        TellFailure("The list file could not be written:\n" + fullPath);
        return;
    }
    BWCCMessageBox(Handle(), summary.c_str(), AppTitle, MB_OK);
}

// ---- helpers ----

bool TManagerDialog::SelectedText(int list, std::string& text) {
    LRESULT index = SendDlgItemMessage(Handle(), list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return false;
    LRESULT length = SendDlgItemMessage(Handle(), list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return false;
    // LB_GETTEXT also writes a closing zero that the length leaves out: a text of 5 characters
    // needs 6 bytes, and the resize below cuts it back to 5.
    text.assign(static_cast<size_t>(length) + 1, '\0');
    SendDlgItemMessage(Handle(), list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return true;
}

// Returns the first match in the order the search found them, or null. The pointer leads into
// TitleEntries_, so it must not be kept across a FillTitles.
const TTitleEntry* TManagerDialog::EntryTitled(const std::string& text, bool ignoreCase) const {
    for (const TTitleEntry& entry : TitleEntries_) {
        std::string_view title = entry.Title.Text();
        if (ignoreCase ? titledb::EqualsIgnoringAsciiCase(title, text) : title == text) return &entry;
    }
    return nullptr;
}

// Reads the lines back from the list itself, so the list file has the artists in the order shown.
// If the count fails it is negative, and the result is empty.
std::vector<std::string> TManagerDialog::ArtistLines() {
    std::vector<std::string> lines;
    LRESULT count = SendDlgItemMessage(Handle(), IdArtists, LB_GETCOUNT, 0, 0);
    std::string line;
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendDlgItemMessage(Handle(), IdArtists, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        line.assign(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
        SendDlgItemMessage(Handle(), IdArtists, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        // Cut at the first zero, not at the reported length, so a line whose length or text could
        // not be read becomes an empty one and still keeps its place.
        line.resize(std::char_traits<char>::length(line.c_str()));
        lines.push_back(line);
    }
    return lines;
}

void TManagerDialog::TellFailure(const std::string& text) {
    BWCCMessageBox(Handle(), text.c_str(), AppTitle, MB_OK | MB_ICONSTOP);
}
