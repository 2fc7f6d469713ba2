#include "account/policy_fetch.h"

#include <gtest/gtest.h>

#include "net/transfer_result.h"
#include "platform/language_id.h"
#include "tests/account/account_fixture.h"

namespace zem::account {
namespace {

class PolicyFetchTest : public test::AccountTest {};

TEST_F(PolicyFetchTest, JapaneseFetchesTheJpPairAndEveryOtherLanguageTheEnPair) {
    struct Case {
        std::uint16_t language;
        const char* folder;
    };
    for (Case c :
         {Case{0x0411, "jp"}, Case{0x0409, "en"}, Case{0x0804, "en"}, Case{0x0412, "en"}}) {
        server_.ClearRequests();
        std::string page = std::string("/priv-policy/usr-reg/") + c.folder + "/";
        server_.Route(page, test::Reply{.body = std::string("page ") + c.folder});
        server_.Route(page + "qv-logo/qv-logo_QV_0.6.png", test::Reply{.body = "logo"});

        PolicyDownload download =
            DownloadPolicy(sessions_, PolicyPageUrl(sessions_.siteBaseUrl, c.language));
        EXPECT_EQ(download.pageResult, net::kTransferOk);
        EXPECT_EQ(download.pageStatus, 200);
        EXPECT_EQ(download.page, std::string("page ") + c.folder);
        EXPECT_EQ(download.logo, "logo");
        auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), 2u) << c.language;
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, page);
        EXPECT_EQ(requests[1].path, page + "qv-logo/qv-logo_QV_0.6.png");
    }
}

TEST_F(PolicyFetchTest, BothTransfersRunWhateverTheFirstGave) {
    server_.Route("/priv-policy/usr-reg/en/", test::Reply{.body = "page", .cutAfter = 1});
    server_.Route("/priv-policy/usr-reg/en/qv-logo/qv-logo_QV_0.6.png", test::Reply{.body = "l"});
    PolicyDownload download =
        DownloadPolicy(sessions_, PolicyPageUrl(sessions_.siteBaseUrl, platform::kLangEnglishUs));
    EXPECT_NE(download.pageResult, net::kTransferOk);
    EXPECT_EQ(download.logoResult, net::kTransferOk);
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(PolicyFetchTest, GoesDirectlyEvenWhenTheEnvironmentNamesAProxy) {
    test::TestServer proxy;
    env_.Set("http_proxy", proxy.ProxyAddress());
    server_.Route("/priv-policy/usr-reg/en/", test::Reply{.body = "page"});
    DownloadPolicy(sessions_, PolicyPageUrl(sessions_.siteBaseUrl, platform::kLangEnglishUs));
    EXPECT_EQ(proxy.RequestCount(), 0u);
    EXPECT_EQ(server_.RequestCount(), 2u);
}

}  // namespace
}  // namespace zem::account
