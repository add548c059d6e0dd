#include "player/names/online_names.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "player/core/player_ids.h"

extern char** environ;

namespace {

constexpr const char* Section = "Names";

// MusicBrainz counts every request from this program against one budget of
// one a second, whichever disc it is for.
names::TRequestPacer& MusicBrainzPacer() {
    static names::TRequestPacer pacer;
    return pacer;
}

}  // namespace

TOnlineAnswer OnlineAnswer() {
    int value = GetPrivateProfileInt(Section, "Online", -1, player::SettingsFile);
    if (value < 0) return TOnlineAnswer::Unasked;
    return value ? TOnlineAnswer::Yes : TOnlineAnswer::No;
}

void SetOnlineAnswer(bool yes) { WritePrivateProfileString(Section, "Online", yes ? "1" : "0", player::SettingsFile); }

bool OnlineAllowed(HWND owner) {
    TOnlineAnswer answer = OnlineAnswer();
    if (answer == TOnlineAnswer::Unasked) {
        int button = MessageBox(owner,
                                "Look up the names of discs nobody named yet on the internet, at MusicBrainz "
                                "(musicbrainz.org) and a CDDB server (gnudb.org), and their covers at the Cover Art "
                                "Archive (coverartarchive.org)?\n\nThe disc's table of contents is sent; you can "
                                "change your mind in the CD info editor.",
                                "Names from the internet", MB_YESNO | MB_ICONQUESTION);
        // A box closed without an answer (the player closing) asks again next time.
        if (button == IDYES || button == IDNO) SetOnlineAnswer(button == IDYES);
        return button == IDYES;
    }
    return answer == TOnlineAnswer::Yes;
}

names::TLookupSettings OnlineSettings() {
    names::TLookupSettings settings;
    settings.MusicBrainzUrl =
        platform::ReadProfileString(Section, "MusicBrainzUrl", settings.MusicBrainzUrl, player::SettingsFile);
    settings.CddbUrl = platform::ReadProfileString(Section, "CddbUrl", settings.CddbUrl, player::SettingsFile);
    settings.CddbUser = platform::ReadProfileString(Section, "CddbUser", "", player::SettingsFile);
    settings.CoverArtUrl =
        platform::ReadProfileString(Section, "CoverArtUrl", settings.CoverArtUrl, player::SettingsFile);
    settings.Version = SORVANE_VERSION;
    return settings;
}

void OpenInBrowser(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return;
    // xdg-open hands the page to the browser and ends; reap it off the
    // window's thread so no zombie stays behind.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

TOnlineLookup::~TOnlineLookup() {
    Forget();
    for (std::thread& worker : Workers) worker.join();
}

void TOnlineLookup::Start(const cddb::TToc& toc, HWND notify, UINT message) {
    Forget();
    auto state = std::make_shared<TState>();
    Current = state;
    WPARAM ticket = ++Ticket;
    names::TLookupSettings settings = OnlineSettings();
    Workers.emplace_back([state, settings, toc, notify, message, ticket] {
        names::LookUpNames(settings, toc, MusicBrainzPacer(), &state->Cancel,
                           [&](const names::TLookupResult& soFar) {
                               {
                                   std::lock_guard<std::mutex> hold(state->Lock);
                                   state->Result = soFar;
                               }
                               if (!state->Cancel) PostMessage(notify, message, ticket, 0);
                           });
    });
}

std::optional<names::TLookupResult> TOnlineLookup::Take(WPARAM ticket) {
    if (!Current || ticket != Ticket) return std::nullopt;
    std::optional<names::TLookupResult> result;
    {
        std::lock_guard<std::mutex> hold(Current->Lock);
        result = std::move(Current->Result);
    }
    if (result && result->Finished) Current.reset();
    return result;
}

void TOnlineLookup::Forget() {
    if (Current) Current->Cancel = true;
    Current.reset();
}
