#include "names/http_get.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <type_traits>

namespace names {
namespace {

// libcurl is opened by the first lookup instead of being linked: linked, it
// and the two dozen libraries behind it (TLS, Kerberos, LDAP, SSH ...) were
// mapped and relocated at every start of the player (some 15 ms on a 2-core
// machine), for a lookup most starts never make. Its interface has been
// libcurl.so.4 since 2006.
constexpr const char* CurlLibrary = "libcurl.so.4";

struct TCurl {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_getdate) GetDate = nullptr;
    std::string Problem;  // why it cannot be used; empty when it can
};

// Opened and set up once per process, by whichever thread looks up first;
// kept open until the process ends.
TCurl OpenCurl() {
    TCurl curl;
    void* library = ::dlopen(CurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        curl.Problem = std::string("cannot load ") + CurlLibrary + " (" + ::dlerror() + ")";
        return curl;
    }
    auto find = [library](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        return function != nullptr;
    };
    if (!find(curl.GlobalInit, "curl_global_init") || !find(curl.EasyInit, "curl_easy_init") ||
        !find(curl.EasyCleanup, "curl_easy_cleanup") || !find(curl.EasySetopt, "curl_easy_setopt") ||
        !find(curl.EasyPerform, "curl_easy_perform") || !find(curl.EasyGetinfo, "curl_easy_getinfo") ||
        !find(curl.EasyStrerror, "curl_easy_strerror") || !find(curl.GetDate, "curl_getdate"))
        curl.Problem = std::string(CurlLibrary) + " lacks a function it should have";
    else if (curl.GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        curl.Problem = std::string(CurlLibrary) + " cannot be set up";
    return curl;
}

const TCurl& Curl() {
    static const TCurl curl = OpenCurl();
    return curl;
}

struct TTransfer {
    const THttpRequest* Request;
    std::string Body;
    bool TooLarge = false;
    std::string RetryAfter;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    size_t bytes = size * count;
    if (transfer->Body.size() + bytes > transfer->Request->MaxBodySize) {
        transfer->TooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer->Body.append(data, bytes);
    return bytes;
}

// Only the last response's Retry-After counts: a redirect's headers come
// first. Its value is read by whoever acts on it.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) transfer->RetryAfter.clear();
    constexpr std::string_view name = "retry-after:";
    if (line.size() >= name.size()) {
        std::string lower(line.substr(0, name.size()));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == name) transfer->RetryAfter = std::string(line.substr(name.size()));
    }
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<TTransfer*>(user);
    const std::atomic<bool>* cancel = transfer->Request->Cancel;
    return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

THttpReply HttpGet(const THttpRequest& request) {
    THttpReply reply;
    const TCurl& library = Curl();
    if (!library.Problem.empty()) {
        reply.Error = library.Problem;
        return reply;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(library.EasyInit(), library.EasyCleanup);
    if (!curl) {
        reply.Error = "no HTTP handle";
        return reply;
    }
    TTransfer transfer{&request, {}, false, {}};
    CURL* h = curl.get();
    // The header's curl_easy_setopt checks each value's type against its
    // option at compile time, then calls curl_easy_setopt by name: this one.
    const auto curl_easy_setopt = library.EasySetopt;
    curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.UserAgent.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // a worker thread must not touch signals
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.TimeLimit.count())));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.MaxRedirects);
    // A service reached over https stays on https through its redirects.
    bool secure = request.Url.starts_with("https:");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxBodySize));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = library.EasyPerform(h);
    if (code == CURLE_OK) {
        reply.Outcome = THttpReply::TOutcome::Done;
        library.EasyGetinfo(h, CURLINFO_RESPONSE_CODE, &reply.Status);
        reply.Body = std::move(transfer.Body);
        reply.RetryAfter = std::move(transfer.RetryAfter);
        return reply;
    }
    reply.Error = library.EasyStrerror(code);
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) reply.Outcome = THttpReply::TOutcome::TooLarge;
    else if (code == CURLE_OPERATION_TIMEDOUT) reply.Outcome = THttpReply::TOutcome::TimedOut;
    else if (code == CURLE_ABORTED_BY_CALLBACK) reply.Outcome = THttpReply::TOutcome::Cancelled;
    else reply.Outcome = THttpReply::TOutcome::Failed;
    return reply;
}

std::optional<std::time_t> ReadHttpDate(const std::string& text) {
    const TCurl& library = Curl();
    if (!library.Problem.empty() || text.empty()) return std::nullopt;
    std::time_t moment = library.GetDate(text.c_str(), nullptr);
    if (moment == -1) return std::nullopt;
    return moment;
}

std::string FormEscape(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace names
