// TManagerDialog: the manager's one window. Three lists (artists, the titles
// of a chosen set of discs, the tracks of one disc) over the title database,
// and the buttons that search it, delete a disc and write it as a list file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/artist_key.h"
#include "manager/title_entry.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "titledb/manager_database.h"

class TManagerDialog : public TDialog {
public:
    TManagerDialog();
    ~TManagerDialog() override;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg_main"; }
    void GetWindowClass(WindowClass& cls) const override;

    // What tests read.
    const std::vector<TTitleEntry>& TitleEntries() const { return TitleEntries_; }

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    // Browsing.
    void FillArtists();
    void FillTitles(const std::function<std::int32_t()>& search);
    void ShowArtistDiscs();
    void ShowDiscTracks();
    void SelectDiscArtist();
    void ShowTrackDiscs();
    LRESULT ListColours(HDC dc, HWND control, WORD kind);

    // The buttons.
    void FindDiscs();
    void DeleteDisc();
    void ExportList();

    // The text of the selected line of a list; false when none is selected.
    bool SelectedText(int list, std::string& text);
    // The first entry whose title equals text, exactly or ignoring ASCII case.
    const TTitleEntry* EntryTitled(const std::string& text, bool ignoreCase) const;
    std::vector<std::string> ArtistLines();
    void TellFailure(const std::string& text);

    std::unique_ptr<TManagerDatabase> Database;
    std::vector<TTitleEntry> TitleEntries_;
    // List 101's lines, one for all spellings that differ in ASCII case.
    manager::TArtistIndex ListedArtists;
    HBRUSH ListBrush = 0;
};
