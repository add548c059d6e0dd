// A server speaking the CDDB protocol over HTTP: "cddb query" with the
// disc's id, track offsets and length, then "cddb read" of each match, at
// protocol level 6 (UTF-8). The server wants to know who asks: the hello
// names the user's e-mail address and this program.
#include <algorithm>

#include "names/cddb_reply.h"
#include "names/http_get.h"
#include "names/names_lookup.h"

namespace names {
namespace {

// Inexact matches past these are rarely the disc, and each costs a request.
constexpr std::size_t MaxMatchesRead = 5;

std::string Hello(const TLookupSettings& settings) {
    std::string user = settings.CddbUser;
    std::size_t at = user.find('@');
    std::string host = at == std::string::npos ? "localhost" : user.substr(at + 1);
    return FormEscape(user) + "+" + FormEscape(host) + "+" + FormEscape(settings.Program) + "+" +
           FormEscape(settings.Version);
}

std::string QueryCommand(const cddb::TToc& toc) {
    std::string command = "cddb query " + cddb::DiscIdText(cddb::DiscId(toc)) + " " + std::to_string(toc.Offsets.size());
    for (std::uint32_t offset : toc.Offsets) command += " " + std::to_string(offset);
    return command + " " + std::to_string(cddb::DiscSeconds(toc));
}

struct TCddbCall {
    const TLookupSettings& Settings;
    const TLookupBudget& Budget;

    // The body of a successful reply; nothing when the server could not be
    // reached in time or answered with an HTTP error.
    std::optional<std::string> Ask(const std::string& command) const {
        THttpRequest request;
        request.Url = Settings.CddbUrl + "?cmd=" + FormEscape(command) + "&hello=" + Hello(Settings) + "&proto=6";
        request.UserAgent = UserAgent(Settings);
        request.MaxBodySize = Settings.MaxBodySize;
        request.Cancel = Budget.CancelFlag();
        request.TimeLimit = Budget.Left();
        if (request.TimeLimit <= std::chrono::milliseconds(0)) return std::nullopt;
        THttpReply reply = HttpGet(request);
        if (reply.Outcome != THttpReply::TOutcome::Done || reply.Status != 200) return std::nullopt;
        return std::move(reply.Body);
    }
};

}  // namespace

TServiceAnswer LookUpCddbServer(const TLookupSettings& settings, const cddb::TToc& toc, const TLookupBudget& budget) {
    TServiceAnswer answer;
    if (settings.CddbUser.empty() || settings.CddbUrl.empty() || !toc.Valid()) return answer;
    TCddbCall call{settings, budget};
    std::optional<std::string> query = call.Ask(QueryCommand(toc));
    if (!query) return answer;
    answer.Answered = true;
    std::vector<TCddbMatch> matches = ReadCddbQueryReply(*query);
    if (matches.size() > MaxMatchesRead) matches.resize(MaxMatchesRead);
    for (const TCddbMatch& match : matches) {
        std::optional<std::string> entry = call.Ask("cddb read " + match.Category + " " + match.DiscId);
        if (!entry) break;
        if (auto candidate = ReadCddbReadReply(*entry, match.Category)) {
            candidate->Tracks.resize(toc.Offsets.size());
            answer.Candidates.push_back(std::move(*candidate));
        }
    }
    return answer;
}

}  // namespace names
