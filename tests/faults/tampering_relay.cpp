#include "tests/faults/tampering_relay.h"

#include "tests/service/http_client.h"

namespace zem::test {

TamperingRelay::TamperingRelay(std::string upstreamBaseUrl)
    : upstream_(std::move(upstreamBaseUrl)) {
    for (const char* path :
         {"/script/update.php", "/script/manifest.php", "/script/get.php", "/script/blocks.php"}) {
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
    std::vector<std::string> extra;
    if (request.HasHeader("Range")) extra.push_back("Range: " + request.Header("Range"));
    const HttpReply answer = request.method == "GET"
                                 ? client.Get(request.target)
                                 : client.Post(request.target, request.body, extra);
    Reply reply{.status = static_cast<int>(answer.status),
                .body = answer.body,
                .contentType = "application/octet-stream"};
    if (answer.result != CURLE_OK) reply = Reply{.status = 502, .body = "relay: no answer"};
    for (const std::string& line : answer.headers) {
        for (const char* name : {"Set-Cookie", "Content-Range"}) {
            const std::string prefix = std::string(name) + ":";
            std::string lower = line.substr(0, prefix.size());
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string wanted = prefix;
            for (char& c : wanted)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower != wanted) continue;
            std::string value = line.substr(prefix.size());
            while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
                value.pop_back();
            }
            reply.headers.push_back({name, value});
        }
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
