// https through a session: the certificate chain, its validity and the server's name are
// checked on every platform, and a refused certificate is told apart from a server that
// cannot be reached. The server is a real TLS front on loopback with certificates made here.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/http_session.h"
#include "tests/support/test_server.h"
#include "tests/support/tls_front.h"

namespace zem::net {
namespace {

using namespace std::chrono_literals;

class HttpsSessionTest : public ::testing::Test {
  protected:
    HttpsSessionTest() { trusting_.extraTrustedRootsPem = trusted_.RootPem(); }

    test::TestServer server_;
    test::TestAuthority trusted_{"zem test root"};
    SessionSettings trusting_;  // the sessions' settings: the test's root trusted
    test::TestAuthority stranger_{"nobody's root"};
};

TEST_F(HttpsSessionTest, OnlyACertificateThatVerifiesCarriesTheRequest) {
    server_.Route("/script/update.php", test::Reply{.body = "I: hello over TLS"});
    struct Case {
        const char* what;
        const test::TestAuthority& issuer;
        test::CertificateRequest request;
        TransferResult result;
    };
    const Case cases[] = {
        {"trusted, for this address", trusted_, {.names = {"IP:127.0.0.1"}}, kTransferOk},
        {"trusted, for a name among others",
         trusted_,
         {.names = {"DNS:updates.invalid", "IP:127.0.0.1"}},
         kTransferOk},
        {"another name", trusted_, {.names = {"DNS:updates.invalid"}}, kTransferCertificateRefused},
        {"expired",
         trusted_,
         {.names = {"IP:127.0.0.1"}, .validFrom = -48h, .validUntil = -1h},
         kTransferCertificateRefused},
        {"not yet valid",
         trusted_,
         {.names = {"IP:127.0.0.1"}, .validFrom = 24h, .validUntil = 48h},
         kTransferCertificateRefused},
        {"an authority nobody trusts",
         stranger_,
         {.names = {"IP:127.0.0.1"}},
         kTransferCertificateRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.ClearRequests();
        test::TlsFront front(server_.Port(), c.issuer.Issue(c.request));
        HttpSession session(trusting_);
        session.AddParam("serial=SN1");
        session.SetUrl(front.BaseUrl() + "/script/update.php");
        EXPECT_EQ(c.result, session.Perform());
        if (c.result == kTransferOk) {
            EXPECT_EQ("I: hello over TLS", session.Reply());
            EXPECT_EQ("serial=SN1", server_.LastRequest().body);
        } else {
            EXPECT_EQ(0u, server_.RequestCount()) << "nothing reached the service";
            EXPECT_EQ(nullptr, session.ReplyData());
        }
    }
}

TEST_F(HttpsSessionTest, TheSystemRootsAloneDoNotTrustTheTestAuthority) {
    test::TlsFront front(server_.Port(), trusted_.Issue({.names = {"IP:127.0.0.1"}}));
    HttpSession session;  // no roots but the system's
    session.SetUrl(front.BaseUrl() + "/");
    EXPECT_EQ(kTransferCertificateRefused, session.Perform());
}

TEST_F(HttpsSessionTest, ACertificateErrorIsNotANoConnection) {
    test::TlsFront front(server_.Port(), stranger_.Issue({.names = {"IP:127.0.0.1"}}));
    HttpSession refused(trusting_);
    refused.SetUrl(front.BaseUrl() + "/");
    const TransferResult certificate = refused.Perform();
    HttpSession closed(trusting_);
    closed.SetUrl("https://127.0.0.1:1/");  // nothing listens on port 1
    const TransferResult noConnection = closed.Perform();
    EXPECT_EQ(kTransferCertificateRefused, certificate);
    EXPECT_EQ(kTransferNoConnection, noConnection);
    EXPECT_NE(TransferErrorText(certificate), TransferErrorText(noConnection));
}

TEST_F(HttpsSessionTest, OnlyHttpAndHttpsAreSpoken) {
    for (const char* url : {"ftp://127.0.0.1/f", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
        HttpSession session(trusting_);
        session.SetUrl(url);
        EXPECT_EQ(kTransferUrlRefused, session.Perform()) << url;
        EXPECT_EQ(nullptr, session.ReplyData()) << url;
    }
}

}  // namespace
}  // namespace zem::net
