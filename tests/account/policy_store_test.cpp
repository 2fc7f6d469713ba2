#include "account/policy_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/files.h"
#include "platform/system.h"
#include "tests/account/account_fixture.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;

const std::string kPage =
    "<html><head><meta name=\"x\" content=\"QV user-reg privacy policy\">"
    "</head><body><img src=\"qv-logo/qv-logo_QV_0.6.png\"></body></html>";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives a folder to another user; only root can, so the caller skips elsewhere.
bool GiveAway(const fs::path& path) {
    return ::chown(path.c_str(), 65534, 65534) == 0;
}

class PolicyStoreTest : public test::AccountTest {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
};

TEST_F(PolicyStoreTest, PrivateTempDirectoryIsTheRuntimeFolderWhenItIsPrivate) {
    EXPECT_EQ(platform::PrivateTempDirectory(), runtime_.string());
    env_.Set("XDG_RUNTIME_DIR", (runtime_.string() + "/"));
    EXPECT_EQ(platform::PrivateTempDirectory(), runtime_.string());
}

TEST_F(PolicyStoreTest, ARuntimeFolderThatIsNotPrivateGivesWayToAnOwnFolderInTmp) {
    fs::path tmp = card_.Root() / "tmp";
    fs::create_directory(tmp);
    env_.Set("TMPDIR", tmp.string());
    const std::string own = (tmp / ("zem-" + std::to_string(::geteuid()))).string();

    fs::create_directory_symlink(runtime_, card_.Root() / "link");
    env_.Set("XDG_RUNTIME_DIR", (card_.Root() / "link"));
    EXPECT_EQ(platform::PrivateTempDirectory(), own);
    env_.Set("XDG_RUNTIME_DIR", (card_.Root() / "link/"));
    EXPECT_EQ(platform::PrivateTempDirectory(), own);

    env_.Set("XDG_RUNTIME_DIR", runtime_);
    ::chmod(runtime_.c_str(), 0755);
    EXPECT_EQ(platform::PrivateTempDirectory(), own);
    ::chmod(runtime_.c_str(), 0700);

    env_.Set("XDG_RUNTIME_DIR", "relative/runtime");
    EXPECT_EQ(platform::PrivateTempDirectory(), own);

    // Nothing is left when the own folder is taken too.
    fs::remove(own);
    fs::create_directory_symlink(runtime_, own);
    EXPECT_EQ(platform::PrivateTempDirectory(), std::nullopt);
    fs::remove(own);

    env_.Set("XDG_RUNTIME_DIR", runtime_);
    if (!GiveAway(runtime_)) GTEST_SKIP() << "changing a folder's owner needs root";
    EXPECT_EQ(platform::PrivateTempDirectory(), own);
}

TEST_F(PolicyStoreTest, WithoutRuntimeFolderAnOwnFolderOfMode0700IsMadeInTmp) {
    env_.Unset("XDG_RUNTIME_DIR");
    fs::path tmp = card_.Root() / "tmp";
    fs::create_directory(tmp);
    env_.Set("TMPDIR", tmp.string());
    fs::path own = tmp / ("zem-" + std::to_string(::geteuid()));

    EXPECT_EQ(platform::PrivateTempDirectory(), own.string());
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::PrivateTempDirectory(), own.string());  // and again once it exists

    // Someone else got there first: a link planted under the name is not used.
    fs::remove(own);
    fs::create_directory(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", own);
    EXPECT_EQ(platform::PrivateTempDirectory(), std::nullopt);
    EXPECT_EQ(StorePolicyCopy(kPage, "PNG"), std::nullopt);
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));

    fs::remove(own);
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    if (!GiveAway(own)) GTEST_SKIP() << "changing a folder's owner needs root";
    EXPECT_EQ(platform::PrivateTempDirectory(), std::nullopt);
}

TEST_F(PolicyStoreTest, StoresPageAndLogoInTheLayoutOfTheSite) {
    std::optional<StoredPolicy> stored = StorePolicyCopy(kPage, std::string("\x89PNG\0x", 6));
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::NativePath(stored->folder), PolicyDir().string() + "/");
    EXPECT_EQ(platform::NativePath(stored->pagePath),
              (PolicyDir() / "privacy_policy.html").string());
    EXPECT_EQ(ReadAll(PolicyDir() / "privacy_policy.html"), kPage);
    EXPECT_EQ(ReadAll(PolicyDir() / "qv-logo/qv-logo_QV_0.6.png"), std::string("\x89PNG\0x", 6));

    // A later view overwrites both copies.
    ASSERT_TRUE(StorePolicyCopy("new page", "new logo"));
    EXPECT_EQ(ReadAll(PolicyDir() / "privacy_policy.html"), "new page");
    EXPECT_EQ(ReadAll(PolicyDir() / "qv-logo/qv-logo_QV_0.6.png"), "new logo");
}

TEST_F(PolicyStoreTest, NothingIsStoredWithoutPageLogoOrPrivateFolder) {
    EXPECT_EQ(StorePolicyCopy("", "logo"), std::nullopt);
    EXPECT_EQ(StorePolicyCopy(kPage, ""), std::nullopt);
    EXPECT_FALSE(fs::exists(PolicyDir()));

    // No candidate left: the runtime folder is open to others and the own folder is taken.
    ::chmod(runtime_.c_str(), 0777);
    fs::path tmp = card_.Root() / "tmp";
    fs::create_directories(tmp / "elsewhere");
    env_.Set("TMPDIR", tmp.string());
    fs::create_directory_symlink(tmp / "elsewhere", tmp / ("zem-" + std::to_string(::geteuid())));
    EXPECT_EQ(StorePolicyCopy(kPage, "logo"), std::nullopt);
    EXPECT_FALSE(fs::exists(PolicyDir()));
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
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
    EXPECT_EQ(ReadAll(PolicyDir() / "privacy_policy.html"), kPage);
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
        WriteAll(card_.Root() / "page.html", c.page);
        EXPECT_EQ(HasPolicyMarker((card_.Root() / "page.html").string()), c.found) << c.what;
    }
    EXPECT_FALSE(HasPolicyMarker((card_.Root() / "missing.html").string()));
}

TEST_F(PolicyStoreTest, DeleteFolderTreeRemovesEverythingBelowAndTheFolder) {
    fs::path root = card_.Root() / "tree";
    WriteAll(root / "a.html", "a");
    WriteAll(root / "sub/b.png", "b");
    WriteAll(root / "sub/deeper/c", "c");
    fs::create_directory(root / "empty");
    EXPECT_TRUE(DeleteFolderTree(root.string() + "/"));
    EXPECT_FALSE(fs::exists(root));

    EXPECT_FALSE(DeleteFolderTree((card_.Root() / "missing").string()));
    EXPECT_FALSE(DeleteFolderTree(""));
}

TEST_F(PolicyStoreTest, DeleteFolderTreeStopsAtAFileThatCannotBeDeleted) {
    fs::path root = card_.Root() / "tree";
    WriteAll(root / "stuck", "x");
    WriteAll(root / "sub/other", "y");
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Delete && path.ends_with("/stuck");
    });
    EXPECT_FALSE(DeleteFolderTree(root.string()));
    EXPECT_TRUE(fs::exists(root / "stuck"));
}

TEST_F(PolicyStoreTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
    fs::path outside = card_.Root() / "outside";
    WriteAll(outside / "keep", "precious");
    fs::path root = card_.Root() / "tree";
    fs::create_directories(root);
    fs::create_directory_symlink(outside, root / "dirlink");
    fs::create_symlink(outside / "keep", root / "filelink");
    EXPECT_TRUE(DeleteFolderTree(root.string()));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(ReadAll(outside / "keep"), "precious");
}

}  // namespace
}  // namespace zem::account
