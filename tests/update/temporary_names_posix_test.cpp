// The program's own temporary files beside card files are made anew: a link planted at one of
// their names is replaced, never written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "net/http_session.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"
#include "update/card_files/report_stylesheet.h"
#include "update/list/ver_dat.h"

namespace zem::update {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    const char* temporaryName;  // card-relative, with '/'
    std::function<void(test::TestServer&)> write;
    const char* writtenName;  // what the writer produces in the end
};

TEST(TemporaryNamesTest, ALinkAtATemporaryNameIsReplacedNotWrittenThrough) {
    const Case cases[] = {
        {"ver.dat", "ver.dat.tmp",
         [](test::TestServer&) { EXPECT_TRUE(WriteVerDat({UpdateFileRecord{}}, "ver.dat")); },
         "ver.dat"},
        {"stylesheet copy", "Reports/Car/table.css.tmp",
         [](test::TestServer&) { InstallReportStylesheet("."); }, "Reports/Car/table.css"},
        {"reply file", "reply.part",
         [](test::TestServer& server) {
             server.Route("/file", test::Reply{.body = "served bytes"});
             net::HttpSession session;
             session.SetUrl(server.Url("/file"));
             session.SetReplyFile("reply.part");
             EXPECT_EQ(session.Perform(), net::kTransferOk);
         },
         "reply.part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CardSandbox card;
        test::CardSandbox outside;
        test::TestServer server;
        card.Write("Reports/table.css", "new style");
        card.Write("Reports/Car/table.css", "old style");
        outside.Write("target", "not the card's");
        fs::create_symlink(outside.Root() / "target", card.Root() / c.temporaryName);
        fs::current_path(card.Root());

        c.write(server);

        EXPECT_EQ(outside.Read("target"), "not the card's");
        EXPECT_FALSE(fs::is_symlink(card.Root() / c.writtenName));
        EXPECT_TRUE(fs::is_regular_file(card.Root() / c.writtenName));
    }
}

}  // namespace
}  // namespace zem::update
