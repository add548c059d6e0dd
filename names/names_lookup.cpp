#include "names/names_lookup.h"

#include <thread>

namespace names {

TLookupResult LookUpNames(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& musicBrainzPacer,
                          const std::atomic<bool>* cancel) {
    auto deadline = std::chrono::steady_clock::now() + settings.TimeLimit;
    TServiceAnswer fromCddb;
    std::thread cddbThread([&] { fromCddb = LookUpCddbServer(settings, toc, deadline, cancel); });
    TServiceAnswer fromMusicBrainz = LookUpMusicBrainz(settings, toc, musicBrainzPacer, deadline, cancel);
    cddbThread.join();

    TLookupResult result;
    result.AnyAnswered = fromMusicBrainz.Answered || fromCddb.Answered;
    // MusicBrainz's releases are edited and checked by many; a CDDB entry
    // is whatever its one submitter typed.
    result.Candidates = std::move(fromMusicBrainz.Candidates);
    for (TCandidate& candidate : fromCddb.Candidates) result.Candidates.push_back(std::move(candidate));
    return result;
}

}  // namespace names
