#include "net/service_interface.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/environment.h"
#include "zem_build_settings.h"

namespace zem::net {
namespace {

TEST(FormEncodeTest, OnlyLettersAndDigitsStay) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"SN0123abcXYZ", "SN0123abcXYZ"},
        {"a b", "a%20b"},
        {"x&pwd=1", "x%26pwd%3D1"},
        {"-_.~*+%", "%2D%5F%2E%7E%2A%2B%25"},
        {"\xC3\xA4\xE6\x97\xA5", "%C3%A4%E6%97%A5"},
        {std::string("\0\n\xFF", 3), "%00%0A%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormEncode(c.value), c.encoded) << c.value;
}

class BaseUrlTest : public ::testing::Test {
  protected:
    void TearDown() override {
        zem::test::UnsetEnvironment("ZEM_SERVICE_URL");
        zem::test::UnsetEnvironment("ZEM_SITE_URL");
    }
};

TEST_F(BaseUrlTest, EnvironmentOverridesTheBuildSettings) {
    zem::test::UnsetEnvironment("ZEM_SERVICE_URL");
    zem::test::UnsetEnvironment("ZEM_SITE_URL");
    EXPECT_EQ(ServiceUrl(kUpdatePath), std::string(ZEM_SERVICE_BASE_URL) + "/script/update.php");
    EXPECT_EQ(SiteBaseUrl(), ZEM_SITE_BASE_URL);

    zem::test::SetEnvironment("ZEM_SERVICE_URL", "http://127.0.0.1:9000/");
    zem::test::SetEnvironment("ZEM_SITE_URL", "http://127.0.0.1:9001");
    EXPECT_EQ(ServiceUrl(kGetPath), "http://127.0.0.1:9000/script/get.php");
    EXPECT_EQ(SiteBaseUrl(), "http://127.0.0.1:9001");
}

}  // namespace
}  // namespace zem::net
