// TInfoEditor: the small window in which the user names the disc in the
// drive, its artist and its tracks. It owns the player's title database and
// is the player's only way to it, and it decides when it pops up by itself:
// once each time a disc the database does not know arrives in the drive.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "cddb/disc_id.h"
#include "platform/window.h"
#include "player/disc_names.h"
#include "names/candidate.h"
#include "player/online_names.h"
#include "titledb/title_database.h"

class TInfoEditor : public TDialog {
public:
    explicit TInfoEditor(TWindow* parent);

    // The disc in the drive, handed over at every refresh of the player's
    // disc information; DiscGone when the drive has none (tray open, not
    // ready), so that the next disc, even the same one, is a new arrival.
    void LoadDisc(DWORD discLength, BYTE trackCount);
    void DiscGone() { DiscPresent = false; }
    void ShowEditor();
    void GetTitle(char* dest) const;
    void GetArtist(char* dest) const;
    void GetTrackName(BYTE track, char* dest) const;

    // Told once per run when the database could not be written.
    void OnStoreFailed(std::function<void()> tell) { StoreFailed = std::move(tell); }
    // Told once per run when the database is damaged: the byte from which
    // its records cannot be read.
    void OnDamaged(std::function<void(unsigned long long at)> tell) { Damaged = std::move(tell); }

    // Asked when the editor pops up by itself for a disc the database does
    // not know: names that fill its fields to start with. They are offered,
    // not stored: they reach the database when the user takes them, by
    // stepping to another track ("prev", "&next", Enter) or by changing a
    // field; closing the editor without either keeps nothing.
    void OnUnknownDisc(std::function<std::optional<TDiscNames>()> suggest) { Suggest = std::move(suggest); }

    // Names from the internet, for an unknown disc no local source names:
    // the disc's table of contents to look it up by, where the editor tells
    // how the lookup goes (the player's status line 1; the editor shows it
    // too), and how a page is opened in the user's browser.
    void OnDiscToc(std::function<std::optional<cddb::TToc>()> toc) { DiscToc = std::move(toc); }
    void OnStatus(std::function<void(const char*)> show) { StatusShown = std::move(show); }
    void OnOpenPage(std::function<void(const std::string&)> open) { OpenPage = std::move(open); }
    // "Looking up names ...", "No names found" or nothing.
    const char* NamesStatus() const { return StatusText.c_str(); }

    BYTE ShownTrack() const { return ShownTrack_; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void LookUpOnline(bool ask);
    void NamesFound(WPARAM ticket);
    void TakeAnswers(std::vector<names::TCandidate> answers);
    void ShowAnswers();
    void ChooseAnswer(int index, bool userChose);
    void CacheAnswer(const names::TCandidate& answer);
    void ForgetAnswers();
    void SetStatus(const char* text);
    void OnlineClicked();
    void Step(int delta);
    void ShowTrack();
    void SaveAll(bool stepping = false);
    void TakeOffered();
    bool AnyFieldModified() const;
    void SlotText(unsigned slot, char* text) const;
    const std::string* OfferedName(unsigned slot) const;
    void Store();
    void SaveField(int control, unsigned slot);
    unsigned TrackSlots() const;  // n of the record in memory
    void TellDamage();

    std::unique_ptr<TTitleDatabase> Database;
    BYTE ShownTrack_ = 1;
    TDiscKey ShownKey;        // the disc whose record the fields show
    bool ShowsRecord = false;
    TDiscKey PresentKey;      // the disc in the drive, while DiscPresent
    bool DiscPresent = false;
    std::function<std::optional<TDiscNames>()> Suggest;
    std::optional<TDiscNames> Offered;  // shown in the fields, not yet stored
    TDiscKey OfferedKey;                // the disc they were offered for
    std::function<void()> StoreFailed;
    bool StoreFailureTold = false;
    std::function<void(unsigned long long)> Damaged;
    bool DamageTold = false;

    std::function<std::optional<cddb::TToc>()> DiscToc;
    std::function<void(const char*)> StatusShown;
    std::function<void(const std::string&)> OpenPage;
    TOnlineLookup Online;
    std::optional<cddb::TToc> LookupToc;  // of the disc the answers are for
    TDiscKey LookupKey;
    std::vector<names::TCandidate> Answers;
    std::optional<names::TCandidate> PickedAnswer;  // the one the user picked from the list
    bool StoredSinceArrival = false;  // the user took names for the disc in the drive
    bool PresentUnknown = false;      // the database does not know the disc in the drive
    std::string StatusText;
    bool LookupWanted = false;  // a WM_LOOKUPONLINE is on its way
    TDiscKey WantedKey;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
