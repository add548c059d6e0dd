// The MusicBrainz web service: a disc id lookup, paced at one request a
// second, and a 503 ("slow down") answered by waiting and asking once more,
// when the wait it asks for ends within the lookup's time.
#include "names/http_get.h"
#include "names/musicbrainz_disc_id.h"
#include "names/musicbrainz_reply.h"
#include "names/names_lookup.h"
#include "names/retry_after.h"

namespace names {
namespace {

constexpr long ServiceUnavailable = 503;
constexpr long NotFound = 404;  // the service knows no disc with this id
// A 503 without a Retry-After we can read: the service's own rate, once.
constexpr std::chrono::seconds BusyWait{1};

}  // namespace

std::string UserAgent(const TLookupSettings& settings) {
    return settings.Program + "/" + settings.Version + " ( " + settings.Contact + " )";
}

TServiceAnswer LookUpMusicBrainz(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& pacer,
                                 const TLookupBudget& budget) {
    TServiceAnswer answer;
    std::string id = MusicBrainzDiscId(toc);
    if (id.empty() || settings.MusicBrainzUrl.empty()) return answer;
    std::string site = settings.MusicBrainzUrl;
    while (site.ends_with('/')) site.pop_back();
    THttpRequest request;
    request.Url = site + "/ws/2/discid/" + id + "?inc=recordings+artist-credits&fmt=json";
    request.UserAgent = UserAgent(settings);
    request.MaxBodySize = settings.MaxBodySize;
    request.Cancel = budget.CancelFlag();

    TLookupClock& clock = budget.Clock();
    TLookupClock::TTime earliest = clock.Now();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A wait past the deadline is not begun: the service is given up
        // for this lookup, and the next lookup owes that wait nothing.
        if (!pacer.WaitTurn(budget, earliest)) return answer;
        request.TimeLimit = budget.Left();
        if (request.TimeLimit <= std::chrono::milliseconds(0)) return answer;
        THttpReply reply = HttpGet(request);
        if (reply.Outcome != THttpReply::TOutcome::Done) return answer;
        if (reply.Status == ServiceUnavailable) {
            earliest = clock.Now() + ReadRetryAfter(reply.RetryAfter, clock.Calendar()).value_or(BusyWait);
            continue;
        }
        if (reply.Status == NotFound) {
            answer.Answered = true;
        } else if (reply.Status == 200) {
            answer.Answered = true;
            answer.Candidates = ReadMusicBrainzReply(reply.Body, id, toc.Offsets.size());
        }
        return answer;
    }
    return answer;
}

}  // namespace names
