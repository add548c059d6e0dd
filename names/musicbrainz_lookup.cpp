// The MusicBrainz web service: a disc id lookup, paced at one request a
// second, and a 503 ("slow down") answered by waiting and asking once more.
#include "names/http_get.h"
#include "names/musicbrainz_disc_id.h"
#include "names/musicbrainz_reply.h"
#include "names/names_lookup.h"

namespace names {
namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long ServiceUnavailable = 503;
constexpr long NotFound = 404;  // the service knows no disc with this id

milliseconds Left(TClock::time_point deadline) {
    return std::chrono::duration_cast<milliseconds>(deadline - TClock::now());
}

}  // namespace

std::string UserAgent(const TLookupSettings& settings) {
    return settings.Program + "/" + settings.Version + " ( " + settings.Contact + " )";
}

TServiceAnswer LookUpMusicBrainz(const TLookupSettings& settings, const cddb::TToc& toc, TRequestPacer& pacer,
                                 TClock::time_point deadline, const std::atomic<bool>* cancel) {
    TServiceAnswer answer;
    std::string id = MusicBrainzDiscId(toc);
    if (id.empty() || settings.MusicBrainzUrl.empty()) return answer;
    std::string site = settings.MusicBrainzUrl;
    while (site.ends_with('/')) site.pop_back();
    THttpRequest request;
    request.Url = site + "/ws/2/discid/" + id + "?inc=recordings+artist-credits&fmt=json";
    request.UserAgent = UserAgent(settings);
    request.MaxBodySize = settings.MaxBodySize;
    request.Cancel = cancel;

    milliseconds wait{0};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!pacer.WaitTurn(cancel, wait)) return answer;
        request.TimeLimit = Left(deadline);
        if (request.TimeLimit <= milliseconds(0)) return answer;
        THttpReply reply = HttpGet(request);
        if (reply.Outcome != THttpReply::TOutcome::Done) return answer;
        if (reply.Status == ServiceUnavailable) {
            wait = reply.RetryAfter > std::chrono::seconds(0) ? milliseconds(reply.RetryAfter) : milliseconds(1000);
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
