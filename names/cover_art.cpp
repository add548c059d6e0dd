/*
 * Builds the thumbnail's address and fetches it with one GET. An empty address means there is
 * nothing to ask for, and every failure ends as nothing, without its cause.
 */
#include "names/cover_art.h"

#include <algorithm>
#include <cctype>

#include "names/http_get.h"

namespace names {

std::string FrontCoverUrl(const TLookupSettings& settings, const std::string& releaseId) {
    // The id becomes part of the URL's path, so one with a slash, dot or percent sign is refused
    // whole.
    bool isId = !releaseId.empty() && releaseId.size() <= 64 &&
                std::all_of(releaseId.begin(), releaseId.end(),
                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
    if (!isId || settings.CoverArtUrl.empty()) return {};
    // With or without trailing slashes, the setting gives the same address.
    std::string site = settings.CoverArtUrl;
    while (site.ends_with('/')) site.pop_back();
    return site + "/release/" + releaseId + "/front-250";
}

std::optional<std::string> FetchFrontCover(const TLookupSettings& settings, const std::string& releaseId,
                                           const std::atomic<bool>* cancel) {
    THttpRequest request;
    request.Url = FrontCoverUrl(settings, releaseId);
    if (request.Url.empty()) return std::nullopt;
    request.UserAgent = UserAgent(settings);
    request.TimeLimit = settings.TimeLimit;
    request.MaxBodySize = MaxCoverSize;
    request.Cancel = cancel;
    THttpReply reply = HttpGet(request);
    // Done only means that a reply arrived: a 404 is Done too, with a body that is no cover.
    if (reply.Outcome != THttpReply::TOutcome::Done || reply.Status != 200) return std::nullopt;
    // A JPEG starts with its SOI marker and another marker.
    if (reply.Body.size() < 4 || !reply.Body.starts_with("\xFF\xD8\xFF")) return std::nullopt;
    return std::move(reply.Body);
}

}  // namespace names
