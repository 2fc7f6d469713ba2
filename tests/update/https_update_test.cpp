// A whole update against a service behind https: with a certificate that verifies the run is
// the same as over http; with one that does not, the user is told that the certificate was
// refused (not that the server is down) and nothing is asked of the service or downloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/messages.h"
#include "net/http_session.h"
#include "tests/support/environment.h"
#include "tests/support/tls_front.h"
#include "tests/update/update_flow_fixture.h"

namespace zem::update::test {
namespace {

using namespace std::chrono_literals;

const std::string kLoggedIn = "Connecting to server... OK\r\n\r\n";

class HttpsUpdateTest : public UpdateFlowTest {
  protected:
    HttpsUpdateTest() {
        server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"});
        settings_.sessions.extraTrustedRootsPem = trusted_.RootPem();
    }

    // The service behind https with this certificate, for the next sessions.
    void ServeOverTls(const zem::test::PemPair& certificate) {
        front_.reset();
        front_.emplace(server_.Port(), certificate);
        settings_.sessions.serviceBaseUrl = front_->BaseUrl();
    }

    zem::test::TestAuthority trusted_{"zem test root"};
    zem::test::TestAuthority stranger_{"nobody's root"};
    std::optional<zem::test::TlsFront> front_;
    const ServedFile readme_{"readme.txt", "hello card over TLS"};
};

TEST_F(HttpsUpdateTest, ATrustedCertificateUpdatesTheCardAsOverHttp) {
    card_.Write("readme.txt", "old");
    AnswerWithList({readme_});
    ServeOverTls(trusted_.Issue({.names = {"IP:127.0.0.1"}}));
    RunSession({.batch = true});

    EXPECT_EQ(static_cast<int>(app::kExitDone), window_->Result());
    EXPECT_EQ(card_.Read("readme.txt"), readme_.content);
    EXPECT_EQ(Status(), kLoggedIn + "Downloading file: readme.txt\r\n  * " +
                            std::to_string(readme_.content.size()) + " bytes: OK\r\n\r\n");
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=0", "f=-1"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HttpsUpdateTest, ACertificateThatDoesNotVerifyEndsTheRunWithItsOwnMessage) {
    struct Case {
        const char* what;
        const zem::test::TestAuthority& issuer;
        zem::test::CertificateRequest request;
        bool systemRootsOnly = false;  // as a shipped program: no root of the test's own
    };
    const Case cases[] = {
        {"another name", trusted_, {.names = {"DNS:updates.invalid"}}},
        {"expired", trusted_, {.names = {"IP:127.0.0.1"}, .validFrom = -48h, .validUntil = -1h}},
        {"an authority nobody trusts", stranger_, {.names = {"IP:127.0.0.1"}}},
        {"the system's roots alone", trusted_, {.names = {"IP:127.0.0.1"}}, true},
    };
    for (const std::uint16_t language : {0x0409, 0x0411}) {
        app::SetUiLanguageIdForTesting(language);
        const std::string message = app::GetMessageText(app::msg::kCertificateRefused);
        ASSERT_FALSE(message.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (language == 0x0411 ? " (ja)" : " (en)"));
            card_.Write("readme.txt", "old");
            card_.Write("ver.dat", "kept as it is");
            settings_.sessions.extraTrustedRootsPem = c.systemRootsOnly ? "" : trusted_.RootPem();
            AnswerWithList({readme_});
            ServeOverTls(c.issuer.Issue(c.request));
            RunSession({.batch = true});

            EXPECT_EQ(static_cast<int>(app::kExitUpdateFailed), window_->Result());
            EXPECT_EQ(Boxes(), (std::vector<Box>{{message, 0}}));
            EXPECT_NE(message, app::GetMessageText(app::msg::kCannotConnect));
            EXPECT_EQ(Status(), app::GetMessageText(app::msg::kConnecting) +
                                    std::string(app::GetMessageText(app::msg::kStatusError)));
            EXPECT_TRUE(RequestPaths().empty()) << "nothing reached the service";
            EXPECT_EQ(card_.Read("readme.txt"), "old");
            EXPECT_EQ(card_.Read("ver.dat"), "kept as it is");
        }
    }
}

}  // namespace
}  // namespace zem::update::test
