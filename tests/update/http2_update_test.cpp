// A whole update over https with the default settings: when the service offers HTTP/2 the
// card-file requests go many at once on one connection, directly or through a proxy's tunnel;
// when it offers only HTTP/1.1 they keep to the connections a run may open. Real libcurl
// against a real HTTP/2 front (nghttpx) on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "net/http_session.h"
#include "tests/support/environment.h"
#include "tests/support/http2_front.h"
#include "tests/support/tunnel_proxy.h"
#include "tests/update/update_flow_fixture.h"
#include "zem_build_settings.h"

namespace zem::update::test {
namespace {

using namespace std::chrono_literals;
using zem::test::ReceivedRequest;
using zem::test::Reply;

constexpr int kFiles = 120;
// More than a run opens connections over HTTP/1.1, fewer than it sends streams over HTTP/2.
constexpr int kHeldTogether = 96;
static_assert(ZEM_PARALLEL_TRANSFERS < kHeldTogether && kHeldTogether < ZEM_HTTP2_STREAMS);

class Http2UpdateTest : public UpdateFlowTest {
  protected:
    Http2UpdateTest() {
        settings_.sessions.extraTrustedRootsPem = authority_.RootPem();
        server_.Route("/script/logupload.php", Reply{.body = "OK"});
        for (int i = 0; i < kFiles; ++i) {
            files_.push_back({"Data\\f" + std::to_string(i) + ".bin",
                              "file " + std::to_string(i) + std::string(100 + i, 'z')});
        }
        AnswerWithList(files_);
        server_.Route("/script/get.php", [this](const ReceivedRequest& r) { return Answer(r); });
        card_.Write("pass.ini", "serial=A\npass=B\n");  // a card, filled without a question
    }

    // get.php, each answer held until heldTogether_ requests were open at once (or 10 s: under
    // Wine on a loaded machine the last connections can take seconds to come up).
    Reply Answer(const ReceivedRequest& request) {
        const int index = std::stoi(request.Field("f"));
        std::unique_lock lock(mutex_);
        ++open_;
        mostOpen_ = std::max(mostOpen_, open_);
        changed_.notify_all();
        changed_.wait_for(lock, 10s, [&] { return mostOpen_ >= heldTogether_; });
        --open_;
        if (index < 0 || index >= kFiles) return {.body = ""};
        return {.body = "BF" + files_[static_cast<std::size_t>(index)].content};
    }

    void RunOver(const zem::test::Http2Front& front) {
        settings_.sessions.serviceBaseUrl = front.BaseUrl();
        RunSession({.batch = true});
        EXPECT_EQ(static_cast<int>(app::kExitDone), window_->Result());
        for (const ServedFile& file : files_) {
            std::string path = file.name;
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_EQ(card_.Read(path), file.content) << path;
        }
    }

    // The client connections the get.php requests came over, checking their protocol.
    std::set<int> GetConnections(const zem::test::Http2Front& front, const std::string& protocol) {
        std::set<int> ports;
        for (const zem::test::FrontRequest& request : front.Log()) {
            if (request.path.find("get.php") == std::string::npos) continue;
            EXPECT_EQ(request.protocol, protocol);
            ports.insert(request.clientPort);
        }
        return ports;
    }

    int MostOpen() {
        std::lock_guard lock(mutex_);
        return mostOpen_;
    }

    zem::test::TestAuthority authority_{"zem h2 root"};
    std::vector<ServedFile> files_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int heldTogether_ = kHeldTogether;
    int open_ = 0;
    int mostOpen_ = 0;
};

TEST_F(Http2UpdateTest, OverHttp2TheFilesAreAskedForManyAtOnceOnOneConnection) {
    zem::test::Http2Front front(server_.Port(), authority_.Issue({.names = {"IP:127.0.0.1"}}));
    RunOver(front);
    EXPECT_GE(MostOpen(), kHeldTogether);
    EXPECT_EQ(GetConnections(front, "h2").size(), 1u);
}

// The program takes its proxy from the environment only on POSIX; under Wine the tunnel is
// shown by the session's own test (Http2PoolTest).
#ifndef _WIN32
TEST_F(Http2UpdateTest, ThroughAProxyTheFilesShareOneTunnel) {
    zem::test::Http2Front front(server_.Port(), authority_.Issue({.names = {"IP:127.0.0.1"}}));
    zem::test::TunnelProxy proxy;
    zem::test::ScopedEnvironment viaProxy("http_proxy", proxy.Address());
    RunOver(front);
    EXPECT_GE(MostOpen(), kHeldTogether);
    EXPECT_EQ(GetConnections(front, "h2").size(), 1u);
    const std::vector<std::string> tunnels = proxy.Tunnels();
    ASSERT_FALSE(tunnels.empty());
    for (const std::string& target : tunnels) {
        EXPECT_EQ(target, "127.0.0.1:" + std::to_string(front.Port()));
    }
}
#endif

TEST_F(Http2UpdateTest, WithoutHttp2TheFilesKeepToTheConnectionsOfARun) {
    zem::test::Http2Front front(server_.Port(), authority_.Issue({.names = {"IP:127.0.0.1"}}),
                                false);
    heldTogether_ = ZEM_PARALLEL_TRANSFERS;
    RunOver(front);
    // Never more than the run's connections, and many of them at once (the last ones may
    // still be shaking hands when the first answers go).
    EXPECT_LE(MostOpen(), ZEM_PARALLEL_TRANSFERS);
    EXPECT_GT(MostOpen(), ZEM_PARALLEL_TRANSFERS / 2);
    const std::size_t connections = GetConnections(front, "http/1.1").size();
    EXPECT_LE(connections, static_cast<std::size_t>(ZEM_PARALLEL_TRANSFERS));
    EXPECT_GT(connections, 1u);
}

}  // namespace
}  // namespace zem::update::test
