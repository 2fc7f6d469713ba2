#include "tests/support/tunnel_proxy.h"

#include <chrono>

namespace zem::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::string_view kLoopbackTarget = "CONNECT 127.0.0.1:";

// The port of a CONNECT to loopback, or 0.
int TargetPort(const std::string& head) {
    if (head.compare(0, kLoopbackTarget.size(), kLoopbackTarget) != 0) return 0;
    int port = 0;
    for (std::size_t at = kLoopbackTarget.size(); at < head.size() && head[at] != ' '; ++at) {
        if (head[at] < '0' || head[at] > '9' || port > 65535) return 0;
        port = port * 10 + (head[at] - '0');
    }
    return port <= 65535 ? port : 0;
}

}  // namespace

TunnelProxy::TunnelProxy() {
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TunnelProxy::~TunnelProxy() {
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& connection : connections_) connection.join();
}

std::string TunnelProxy::Address() const {
    return "127.0.0.1:" + std::to_string(listener_.Port());
}

std::vector<std::string> TunnelProxy::Tunnels() const {
    std::lock_guard lock(mutex_);
    return tunnels_;
}

void TunnelProxy::AcceptLoop() {
    while (!stop_) {
        std::unique_ptr<LoopbackConnection> client = listener_.Accept(20ms);
        if (!client) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back(
            [this, client = std::move(client)]() mutable { Serve(std::move(client)); });
    }
}

void TunnelProxy::Serve(std::unique_ptr<LoopbackConnection> client) {
    const std::string head = ReadRequestHead(*client, 5s);
    const int port = TargetPort(head);
    std::unique_ptr<LoopbackConnection> target = port > 0 ? ConnectLoopback(port) : nullptr;
    if (!target) {
        client->Send("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        tunnels_.push_back("127.0.0.1:" + std::to_string(port));
    }
    if (client->Send("HTTP/1.1 200 Connection established\r\n\r\n")) Relay(*client, *target);
}

void TunnelProxy::Relay(LoopbackConnection& client, LoopbackConnection& target) {
    while (!stop_) {
        std::string up;
        const Receipt fromClient = client.ReceiveSome(up, kPieceBytes, 1ms);
        if (!up.empty() && !target.Send(up)) return;
        std::string down;
        const Receipt fromTarget = target.ReceiveSome(down, kPieceBytes, up.empty() ? 1ms : 0ms);
        if (!down.empty() && !client.Send(down)) return;
        if (fromClient == Receipt::Ended || fromTarget == Receipt::Ended) return;
    }
}

}  // namespace zem::test
