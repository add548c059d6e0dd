// Looks a disc's names up at MusicBrainz and at a CDDB server and merges the
// answers, MusicBrainz's first. Blocks for as long as the services take,
// within the time limit: call it off the window's thread.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cddb/disc_id.h"
#include "names/candidate.h"
#include "names/lookup_budget.h"
#include "names/request_pacer.h"

namespace names {

struct TLookupSettings {
    std::string MusicBrainzUrl = "https://musicbrainz.org";
    std::string CddbUrl = "https://gnudb.gnudb.org/~cddb/cddb.cgi";
    std::string CoverArtUrl = "https://coverartarchive.org";
    std::string CddbUser;  // an e-mail address; without one the CDDB server is not asked
    std::string Program = "Sorvane";
    std::string Version;
    std::string Contact = "https://sorvane.example.org/";
    // For the whole lookup, each service's requests and waits included.
    std::chrono::milliseconds TimeLimit{10000};
    std::size_t MaxBodySize = 2 * 1024 * 1024;
};

// "Sorvane/0.1 ( contact )", the form the MusicBrainz service asks for.
std::string UserAgent(const TLookupSettings& settings);

// What one service said: its answers, and whether it answered at all.
struct TServiceAnswer {
    std::vector<TCandidate> Candidates;
    bool Answered = false;
};

TServiceAnswer LookUpMusicBrainz(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& pacer,
                                 const TLookupBudget& budget);
TServiceAnswer LookUpCddbServer(const TLookupSettings& settings, const cddb::TToc& toc, const TLookupBudget& budget);

struct TLookupResult {
    std::vector<TCandidate> Candidates;  // best first
    bool AnyAnswered = false;            // a service was reached and answered
    bool Finished = false;               // every service is done: nothing more will come
};

// Told of the answers so far each time a service is done, the last time
// with Finished set. Called on the lookup's threads, one call at a time.
using TLookupProgress = std::function<void(const TLookupResult& soFar)>;

// Asks both services at once, each on its own thread, and waits for both;
// each service's answers are told to `progress` as soon as they are in.
TLookupResult LookUpNames(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& musicBrainzPacer,
                          const std::atomic<bool>* cancel = nullptr, const TLookupProgress& progress = {},
                          TLookupClock& clock = SystemLookupClock());

}  // namespace names
