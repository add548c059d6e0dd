// TInfoEditor: the small window in which the user names the disc in the
// drive, its artist and its tracks. It owns the player's title database and
// is the player's only way to it.
#pragma once
#include <functional>
#include <memory>

#include "platform/window.h"
#include "titledb/title_database.h"

class TInfoEditor : public TDialog {
public:
    explicit TInfoEditor(TWindow* parent);

    void LoadDisc(DWORD discLength, BYTE trackCount);
    void ShowEditor();
    void GetTitle(char* dest) const;
    void GetArtist(char* dest) const;
    void GetTrackName(BYTE track, char* dest) const;

    // Told once per run when the database could not be written.
    void OnStoreFailed(std::function<void()> tell) { StoreFailed = std::move(tell); }
    // Told once per run when the database is damaged: the byte from which
    // its records cannot be read.
    void OnDamaged(std::function<void(unsigned long long at)> tell) { Damaged = std::move(tell); }

    BYTE ShownTrack() const { return ShownTrack_; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    void ShowTrack();
    void SaveAll();
    void SaveField(int control, unsigned slot);
    unsigned TrackSlots() const;  // n of the record in memory
    void TellDamage();

    std::unique_ptr<TTitleDatabase> Database;
    BYTE ShownTrack_ = 1;
    TDiscKey ShownKey;        // the disc whose record the fields show
    bool ShowsRecord = false;
    std::function<void()> StoreFailed;
    bool StoreFailureTold = false;
    std::function<void(unsigned long long)> Damaged;
    bool DamageTold = false;
};
