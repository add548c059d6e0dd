#include "player/names/disc_names.h"

#include <algorithm>
#include <utility>

#include "cddb/collection.h"
#include "names/musicbrainz_disc_id.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/user_folders.h"
#include "platform/window.h"
#include "player/names/cddb_names.h"

namespace {

const std::string* OfferedName(const TOfferedNames& offer, unsigned slot, unsigned trackSlots) {
    if (slot == 0) return &offer.Title;
    if (slot == trackSlots + 1) return &offer.Artist;
    if (slot <= offer.Tracks.size()) return &offer.Tracks[slot - 1];
    return nullptr;
}

// The local CDDB folder, or ~/.cddb made for the purpose when the user has none.
std::optional<std::filesystem::path> KeepingFolder() {
    if (std::optional<std::filesystem::path> folder = CddbFolder()) return folder;
    std::filesystem::path folder = platform::HomeDirectory() / ".cddb";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::nullopt;
    return folder;
}

}  // namespace

TDiscNames::TDiscNames() : Database(std::make_unique<TTitleDatabase>()) {
    Database->Init();
    Database->Open("SORVAN.RCD");
}

void TDiscNames::Changed() {
    for (const auto& listener : Listeners) listener();
}

void TDiscNames::Dispatch(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_NAMESFOUND: NamesFound(wParam); break;
    case WM_LOOKUPONLINE:
        if (std::exchange(LookupWanted, false)) LookUp(true);
        break;
    case WM_COVERFETCHED: CoverFetched(wParam); break;
    default: break;
    }
}

// ---- The drive ----

// An unknown disc brings the editor up once per arrival, not at every
// refresh, so a user who closed it is left alone while the disc stays.
bool TDiscNames::LoadDisc(DWORD discLength, BYTE trackCount) {
    TDiscKey key{discLength, trackCount};
    bool arrived = !DiscPresent || key != PresentKey;
    if (arrived) Forget();
    DiscPresent = true;
    PresentKey = key;
    bool known = Database->Find(key);
    PresentUnknown = !known;
    TellDamage();
    bool popUp = !known && arrived;
    if (!popUp) {
        if (arrived) Changed();
        return false;
    }
    if (LocalNames) Offer = LocalNames();
    OfferKey = key;
    if (!Offer && !LookupWanted && Notify) {
        LookupWanted = true;
        PostMessage(Notify, WM_LOOKUPONLINE, 0, 0);
    }
    Changed();
    return true;
}

// The tray opened or the disc went: what was offered or asked for it ends
// with it, and the next disc, even the same one, is a new arrival.
void TDiscNames::DiscGone() {
    if (!DiscPresent) return;
    DiscPresent = false;
    Forget();
    Changed();
}

void TDiscNames::Forget() {
    Online.Forget();
    CoverFetch.Forget();
    LookupWanted = false;
    Answers_.clear();
    Picked.reset();
    LookupToc.reset();
    FetchedCover.reset();
    CoverSeen.reset();
    NoneFound = false;
    Offer.reset();
    StoredSinceArrival = false;
    SetMessage("");
}

// ---- The one rule ----

TDiscNames::TName TDiscNames::Name(unsigned slot) const {
    char text[FieldLimit + 1] = "";
    if (!Database->Loaded()) return {};
    Database->GetSlot(slot, text);
    if (text[0]) return {text, TFrom::Record};
    if (Offer && OfferKey == Database->Key()) {
        const std::string* name = OfferedName(*Offer, slot, TrackSlots());
        if (name && !name->empty()) return {name->substr(0, FieldLimit), TFrom::Offer};
    }
    return {};
}

// ---- The user ----

void TDiscNames::Store(unsigned slot, const std::string& text) {
    if (!Database->Loaded()) return;
    Database->SetSlot(slot, text.c_str());
    StoreRecord();
    Changed();
}

// Every name the rule gives goes into the record, in one store: the offer
// fills what the record lacks, and what the record holds stays.
void TDiscNames::TakeOffered() {
    if (!Database->Loaded() || !Offer || OfferKey != Database->Key()) return;
    for (unsigned slot = 0; slot <= TrackSlots() + 1; ++slot) Database->SetSlot(slot, Name(slot).Text.c_str());
    Offer.reset();
    StoreRecord();
    Changed();
}

// An answer the user picks is the user's naming of the disc: all its names
// replace the record's, typed ones included.
void TDiscNames::Choose(std::size_t index) {
    if (index >= Answers_.size()) return;
    const names::TCandidate answer = Answers_[index];
    Picked = answer;
    Keep(answer);
    FetchCover(answer);
    if (!LookupIsForRecord()) {
        Changed();
        return;
    }
    TOfferedNames names = FieldTexts(answer);
    for (unsigned slot = 0; slot <= TrackSlots() + 1; ++slot) {
        const std::string* name = OfferedName(names, slot, TrackSlots());
        Database->SetSlot(slot, name ? name->c_str() : "");
    }
    Offer.reset();
    StoreRecord();
    Changed();
}

bool TDiscNames::StoreRecord() {
    // A data folder the user may not write in keeps the file as it was.
    bool stored = platform::DataFolderWritable() && Database->Store();
    if (stored && DiscPresent && Database->Key() == PresentKey) {
        StoredSinceArrival = true;
        // Named now: "No names found" and the page to add it have had their day.
        if (NoneFound) {
            NoneFound = false;
            SetMessage("");
        }
    }
    if (!stored && !StoreFailureTold && StoreFailed) {
        // The user's names would otherwise vanish without a word.
        StoreFailureTold = true;
        StoreFailed();
    }
    TellDamage();
    return stored;
}

void TDiscNames::TellDamage() {
    if (DamageTold || !Damaged || !Database->DamagedAt()) return;
    DamageTold = true;
    Damaged(*Database->DamagedAt());
}

// ---- Names from the internet ----

void TDiscNames::SetOnline(bool on) {
    SetOnlineAnswer(on);
    if (!on) {
        Online.Forget();
        SetMessage("");
        Changed();
        return;
    }
    // Turned on for an unknown disc nobody named yet: look it up now.
    LookUp(false);
}

// Only for the disc in the drive, when nobody named it, and only after the
// user said yes.
void TDiscNames::LookUp(bool ask) {
    if (!DiscPresent || !PresentUnknown || StoredSinceArrival || !Answers_.empty() || Online.Running()) return;
    if (!DiscToc || !Notify) return;
    std::optional<cddb::TToc> toc = DiscToc();
    if (!toc) return;
    TDiscKey key = PresentKey;
    // The question is modal: the player may be closed while it is up, and
    // this object with it, or the disc may go.
    std::weak_ptr<bool> alive = Alive;
    bool allowed = ask ? OnlineAllowed(Notify) : OnlineAnswer() == TOnlineAnswer::Yes;
    if (alive.expired()) return;
    if (!allowed || !DiscPresent || PresentKey != key) {
        Changed();
        return;
    }
    LookupToc = toc;
    LookupKey = key;
    SetMessage("Looking up names ...");
    Online.Start(*toc, Notify, WM_NAMESFOUND);
    Changed();
}

// Each service's answers come as soon as they are in; the lookup is still
// under way ("Looking up names ...") until the last service is done.
void TDiscNames::NamesFound(WPARAM ticket) {
    std::optional<names::TLookupResult> result = Online.Take(ticket);
    if (!result || !DiscPresent || PresentKey != LookupKey) return;
    if (result->Candidates != Answers_) TakeAnswers(std::move(result->Candidates));
    if (result->Finished) {
        // A server that is down, no network, too slow, or no match: the
        // user can name the disc, and add it to MusicBrainz for everyone.
        NoneFound = Answers_.empty() && !StoredSinceArrival;
        SetMessage(NoneFound ? "No names found" : "");
    }
    Changed();
}

// Later answers may come ahead of earlier ones (MusicBrainz's before the
// CDDB server's): the best of them all is the offer, unless the user picked
// an answer already, which stays picked.
void TDiscNames::TakeAnswers(std::vector<names::TCandidate> answers) {
    Answers_ = std::move(answers);
    if (Picked || Answers_.empty()) return;
    Keep(Answers_.front());
    FetchCover(Answers_.front());
    if (LookupIsForRecord()) Offer_(Answers_.front());
}

void TDiscNames::Offer_(const names::TCandidate& answer) {
    Offer = FieldTexts(answer);
    OfferKey = LookupKey;
}

bool TDiscNames::LookupIsForRecord() const { return Database->Loaded() && Database->Key() == LookupKey && LookupToc; }

std::optional<std::size_t> TDiscNames::ChosenAnswer() const {
    if (Answers_.empty()) return std::nullopt;
    if (!Picked) return 0;
    auto picked = std::find(Answers_.begin(), Answers_.end(), *Picked);
    if (picked == Answers_.end()) return std::nullopt;
    return static_cast<std::size_t>(picked - Answers_.begin());
}

// Kept in the local CDDB folder as the service spelled it, so the disc is
// named without the network next time, and exported with the rest.
void TDiscNames::Keep(const names::TCandidate& answer) {
    if (!LookupToc) return;
    std::optional<std::filesystem::path> folder = KeepingFolder();
    if (!folder) return;
    cddb::WriteToCollection(*folder, *LookupToc, answer.Kept, names::SourceName(answer.Source), answer.KeptDetails);
}

std::optional<std::string> TDiscNames::AddToMusicBrainzPage() const {
    if (!NoneFound || !LookupToc) return std::nullopt;
    return names::MusicBrainzAttachUrl(OnlineSettings().MusicBrainzUrl, *LookupToc);
}

void TDiscNames::SetMessage(const char* text) {
    if (Message_ == text) return;
    Message_ = text;
    if (ShowMessage) ShowMessage(text);
}

// ---- The cover ----

// Beside the disc's xmcd file: <folder>/<disc id>.jpg.
std::optional<std::filesystem::path> TDiscNames::CoverFile() const {
    if (!LookupToc) return std::nullopt;
    std::optional<std::filesystem::path> folder = KeepingFolder();
    if (!folder) return std::nullopt;
    return *folder / (cddb::DiscIdText(cddb::DiscId(*LookupToc)) + ".jpg");
}

// Only a MusicBrainz release the Cover Art Archive has a front for, and
// only as far as the user allowed the network.
void TDiscNames::FetchCover(const names::TCandidate& answer) {
    CoverFetch.Forget();
    FetchedCover.reset();
    if (answer.Source != names::TSource::MusicBrainz || !answer.HasFrontCover) return;
    if (OnlineAnswer() != TOnlineAnswer::Yes || !Notify) return;
    std::optional<std::filesystem::path> file = CoverFile();
    if (!file) return;
    CoverFetch.Start(OnlineSettings(), answer.ReleaseId, *file, Notify, WM_COVERFETCHED);
}

void TDiscNames::CoverFetched(WPARAM ticket) {
    std::optional<std::filesystem::path> file = CoverFetch.Take(ticket);
    if (!file || !DiscPresent || PresentKey != LookupKey) return;
    FetchedCover = file;
    CoverSeen.reset();
    Changed();
}

// Looked for once per disc and cover fetched: the media controls ask at
// every poll.
std::optional<std::filesystem::path> TDiscNames::Cover() const {
    if (!DiscPresent) return std::nullopt;
    if (!CoverSeen) CoverSeen = FindCover();
    return *CoverSeen;
}

std::optional<std::filesystem::path> TDiscNames::FindCover() const {
    std::error_code error;
    if (ImageFolder) {
        if (std::optional<std::filesystem::path> folder = ImageFolder()) {
            for (const char* name : {"cover.jpg", "folder.jpg"})
                if (std::filesystem::is_regular_file(*folder / name, error)) return *folder / name;
        }
    }
    if (FetchedCover) return FetchedCover;
    // Fetched in an earlier run: kept beside the disc's file.
    if (DiscToc) {
        if (std::optional<cddb::TToc> toc = DiscToc()) {
            if (std::optional<std::filesystem::path> folder = CddbFolder()) {
                std::filesystem::path kept = *folder / (cddb::DiscIdText(cddb::DiscId(*toc)) + ".jpg");
                if (std::filesystem::is_regular_file(kept, error)) return kept;
            }
        }
    }
    return std::nullopt;
}
