#include "names/names_lookup.h"

#include <mutex>
#include <thread>

namespace names {
namespace {

// The services' answers as they come in, merged in the order the user sees
// them, whichever came first: MusicBrainz's releases are edited and checked
// by many, a CDDB entry is whatever its one submitter typed.
class TAnswersSoFar {
public:
    explicit TAnswersSoFar(const TLookupProgress& progress) : Progress(progress) {}

    void FromMusicBrainz(TServiceAnswer answer) { Add(MusicBrainz, std::move(answer)); }
    void FromCddbServer(TServiceAnswer answer) { Add(CddbServer, std::move(answer)); }

    TLookupResult Result() {
        std::lock_guard<std::mutex> hold(Lock);
        return Merged();
    }

private:
    // Told under the lock, so that the calls come one at a time and each
    // knows at least what the one before it knew.
    void Add(TServiceAnswer& slot, TServiceAnswer answer) {
        std::lock_guard<std::mutex> hold(Lock);
        slot = std::move(answer);
        --Pending;
        if (Progress) Progress(Merged());
    }

    TLookupResult Merged() const {
        TLookupResult result;
        result.AnyAnswered = MusicBrainz.Answered || CddbServer.Answered;
        result.Finished = Pending == 0;
        result.Candidates = MusicBrainz.Candidates;
        result.Candidates.insert(result.Candidates.end(), CddbServer.Candidates.begin(), CddbServer.Candidates.end());
        return result;
    }

    const TLookupProgress& Progress;
    std::mutex Lock;
    TServiceAnswer MusicBrainz;
    TServiceAnswer CddbServer;
    int Pending = 2;
};

}  // namespace

TLookupResult LookUpNames(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& musicBrainzPacer,
                          const std::atomic<bool>* cancel, const TLookupProgress& progress, TLookupClock& clock) {
    TLookupBudget budget(clock, settings.TimeLimit, cancel);
    TAnswersSoFar answers(progress);
    std::thread cddbThread([&] { answers.FromCddbServer(LookUpCddbServer(settings, toc, budget)); });
    answers.FromMusicBrainz(LookUpMusicBrainz(settings, toc, musicBrainzPacer, budget));
    cddbThread.join();
    return answers.Result();
}

}  // namespace names
