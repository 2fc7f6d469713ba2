// The exit code of a batch run: whoever scripts `zem.exe /b` learns from it whether the card
// was brought up to date. The real worker, libcurl and a server on loopback.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "tests/update/update_flow_fixture.h"

namespace zem::update::test {
namespace {

class BatchExitCodeTest : public UpdateFlowTest {
  protected:
    BatchExitCodeTest() { server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"}); }
};

TEST_F(BatchExitCodeTest, EveryEndOfABatchRunHasItsCode) {
    const ServedFile readme{"readme.txt", "hello card"};
    struct Case {
        const char* what;
        std::string login;                        // the update request's answer
        std::optional<zem::test::Reply> getFile;  // instead of "BF" and the file
        std::string serial = "SN1001";
        unsigned code;
    };
    const std::string list = "list";  // the file list of `readme`
    const Case cases[] = {
        {"card brought up to date", list, std::nullopt, "SN1001", app::kExitDone},
        {"file cut short", list, zem::test::Reply{.body = "BFhello card", .cutAfter = 5}, "SN1001",
         app::kExitUpdateFailed},
        {"file without its prefix", list, zem::test::Reply{.body = "hello card!!"}, "SN1001",
         app::kExitUpdateFailed},
        {"answer too short", "L", std::nullopt, "SN1001", app::kExitUpdateFailed},
        {"unknown answer", "Q?", std::nullopt, "SN1001", app::kExitUpdateFailed},
        {"client answer that is not one", "Client?", std::nullopt, "SN1001",
         app::kExitUpdateFailed},
        {"login refused", "I:", std::nullopt, "SN1001", app::kExitLoginRefused},
        {"no serial number", list, std::nullopt, "", app::kExitLoginRefused},
        {"registration asked", "U:", std::nullopt, "SN1001", app::kExitRegistrationNeeded},
        {"confirmation pending", "P:", std::nullopt, "SN1001", app::kExitRegistrationNeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card_.Write("readme.txt", "old");
        if (c.login == list) {
            AnswerWithList({readme});
        } else {
            AnswerLogin(c.login);
        }
        {
            std::lock_guard lock(mutex_);
            instead_.clear();
        }
        if (c.getFile) ServeInstead(0, *c.getFile);
        RunSession({.serial = c.serial, .batch = true});
        ASSERT_TRUE(window_->Ended());
        EXPECT_EQ(static_cast<int>(c.code), window_->Result());
        EXPECT_EQ(c.code == app::kExitDone, card_.Read("readme.txt") == readme.content);
    }
}

}  // namespace
}  // namespace zem::update::test
