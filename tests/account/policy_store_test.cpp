#include "account/policy_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "platform/system.h"
#include "tests/account/account_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;

const std::string kPage =
    "<html><head><meta name=\"x\" content=\"QV user-reg privacy policy\">"
    "</head><body><img src=\"qv-logo/qv-logo_QV_0.6.png\"></body></html>";

class PolicyStoreTest : public test::AccountTest {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
};

TEST_F(PolicyStoreTest, StoresPageAndLogoInTheLayoutOfTheSite) {
    std::optional<StoredPolicy> stored = StorePolicyCopy(kPage, std::string("\x89PNG\0x", 6));
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::NativePath(stored->folder),
              platform::NativePath(test::Utf8(PolicyDir()) + "/"));
    EXPECT_EQ(platform::NativePath(stored->pagePath),
              test::Utf8(PolicyDir() / "privacy_policy.html"));
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "privacy_policy.html"), kPage);
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "qv-logo/qv-logo_QV_0.6.png"),
              std::string("\x89PNG\0x", 6));

    // A later view overwrites both copies.
    ASSERT_TRUE(StorePolicyCopy("new page", "new logo"));
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "privacy_policy.html"), "new page");
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "qv-logo/qv-logo_QV_0.6.png"), "new logo");
}

TEST_F(PolicyStoreTest, NothingIsStoredWithoutPageLogoOrPrivateFolder) {
    EXPECT_EQ(StorePolicyCopy("", "logo"), std::nullopt);
    EXPECT_EQ(StorePolicyCopy(kPage, ""), std::nullopt);
    EXPECT_FALSE(fs::exists(PolicyDir()));
}

TEST_F(PolicyStoreTest, AnUnwritablePageFailsAndAnUnwritableLogoIsLeftOut) {
    auto failWrites = [](const std::string& suffix) {
        platform::SetFileFaultHook([suffix](platform::FileOp op, const std::string& path) {
            return op == platform::FileOp::Write && path.ends_with(suffix);
        });
    };
    failWrites("privacy_policy.html");
    EXPECT_EQ(StorePolicyCopy(kPage, "logo"), std::nullopt);

    failWrites(".png");
    std::optional<StoredPolicy> stored = StorePolicyCopy(kPage, "logo");
    ASSERT_TRUE(stored);
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "privacy_policy.html"), kPage);
}

TEST_F(PolicyStoreTest, MarkerIsFoundOnlyWithinOneLineBufferPiece) {
    const std::string marker(kPolicyMarker);
    struct Case {
        const char* what;
        std::string page;
        bool found;
    };
    const Case cases[] = {
        {"in a short line", "<html>\n<meta " + marker + ">\n</html>\n", true},
        {"absent", "<html>\n<meta content=\"QV user-reg\">\n</html>\n", false},
        {"split by a line feed", "content=\"QV user-reg\nprivacy policy\"", false},
        {"at the very end without line feed", "x\n" + marker, true},
        {"at the end of a first piece", std::string(8191 - marker.size(), 'a') + marker, true},
        {"ending one byte past the first piece", std::string(8192 - marker.size(), 'a') + marker,
         false},
        {"straddling the 8191-byte cut of a long line", std::string(8191 - 10, 'a') + marker + "\n",
         false},
        {"in the second piece of a long line", std::string(8191, 'a') + marker, true},
        {"after a line of exactly 8191 bytes and its line feed",
         std::string(8191, 'a') + "\n" + marker, true},
        {"in an empty file", "", false},
    };
    for (const Case& c : cases) {
        zem::test::WriteWholeFile(card_.Root() / "page.html", c.page);
        EXPECT_EQ(HasPolicyMarker((card_.Root() / "page.html").string()), c.found) << c.what;
    }
    EXPECT_FALSE(HasPolicyMarker((card_.Root() / "missing.html").string()));
}

TEST_F(PolicyStoreTest, DeleteFolderTreeRemovesEverythingBelowAndTheFolder) {
    fs::path root = card_.Root() / "tree";
    zem::test::WriteWholeFile(root / "a.html", "a");
    zem::test::WriteWholeFile(root / "sub/b.png", "b");
    zem::test::WriteWholeFile(root / "sub/deeper/c", "c");
    fs::create_directory(root / "empty");
    EXPECT_TRUE(DeleteFolderTree(root.string() + "/"));
    EXPECT_FALSE(fs::exists(root));

    EXPECT_FALSE(DeleteFolderTree((card_.Root() / "missing").string()));
    EXPECT_FALSE(DeleteFolderTree(""));
}

TEST_F(PolicyStoreTest, DeleteFolderTreeStopsAtAFileThatCannotBeDeleted) {
    fs::path root = card_.Root() / "tree";
    zem::test::WriteWholeFile(root / "stuck", "x");
    zem::test::WriteWholeFile(root / "sub/other", "y");
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Delete && test::Slashed(path).ends_with("/stuck");
    });
    EXPECT_FALSE(DeleteFolderTree(root.string()));
    EXPECT_TRUE(fs::exists(root / "stuck"));
}

}  // namespace
}  // namespace zem::account
