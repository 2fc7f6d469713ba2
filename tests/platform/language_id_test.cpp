#include "platform/language_id.h"

#include <gtest/gtest.h>

namespace zem::platform {
namespace {

TEST(LanguageIdTest, LocaleNamesMapToWindowsIds) {
    struct Case {
        const char* locale;
        std::uint16_t id;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},          {"ja:en_US", 0x0411},
        {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0809},       {"zh_CN.UTF-8", 0x0804},
        {"zh_TW", 0x0404},       {"ko_KR.UTF-8", 0x0412}, {"de_DE@euro", 0x0407},
        {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
        {"xx_YY", 0x0409},       {"jaa", 0x0409},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;
}

}  // namespace
}  // namespace zem::platform
