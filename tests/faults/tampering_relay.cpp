#include "tests/faults/tampering_relay.h"

#include "tests/service/http_client.h"

namespace zem::test {

TamperingRelay::TamperingRelay(std::string upstreamBaseUrl)
    : upstream_(std::move(upstreamBaseUrl)) {
    for (const char* path : {"/script/update.php", "/script/manifest.php", "/script/get.php"}) {
        server_.Route(path, [this](const ReceivedRequest& request) { return Relay(request); });
    }
}

void TamperingRelay::TamperWith(const std::string& path, Tamper tamper) {
    std::lock_guard lock(mutex_);
    tampers_[path] = std::move(tamper);
}

void TamperingRelay::StopTampering() {
    std::lock_guard lock(mutex_);
    tampers_.clear();
}

Reply TamperingRelay::Relay(const ReceivedRequest& request) {
    // One client per request: the session is the program's, carried by its own cookie.
    HttpClient client(upstream_);
    if (request.HasHeader("Cookie")) client.SendCookie(request.Header("Cookie"));
    const HttpReply answer = request.method == "GET" ? client.Get(request.target)
                                                     : client.Post(request.target, request.body);
    Reply reply{.status = static_cast<int>(answer.status),
                .body = answer.body,
                .contentType = "application/octet-stream"};
    if (answer.result != CURLE_OK) reply = Reply{.status = 502, .body = "relay: no answer"};
    for (const std::string& line : answer.headers) {
        static const std::string kSetCookie = "set-cookie:";
        std::string lower = line.substr(0, kSetCookie.size());
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != kSetCookie) continue;
        std::string value = line.substr(kSetCookie.size());
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        reply.headers.push_back({"Set-Cookie", value});
    }
    Tamper tamper;
    {
        std::lock_guard lock(mutex_);
        if (auto it = tampers_.find(request.path); it != tampers_.end()) tamper = it->second;
    }
    if (tamper) tamper(request, reply.status, reply.body);
    return reply;
}

}  // namespace zem::test
