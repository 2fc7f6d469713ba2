// Links, and the private temporary folder on POSIX: $XDG_RUNTIME_DIR when it is private, else a
// folder of mode 0700 of the user's own in the temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "account/policy_store.h"
#include "platform/system.h"
#include "tests/account/account_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;

const std::string kPage = "<html>QV user-reg privacy policy</html>";

// Gives a folder to another user; only root can, so the caller skips elsewhere.
bool GiveAway(const fs::path& path) {
    return ::chown(path.c_str(), 65534, 65534) == 0;
}

using PolicyStorePosixTest = test::AccountTest;

TEST_F(PolicyStorePosixTest, PrivateTempDirectoryIsTheRuntimeFolderWhenItIsPrivate) {
    EXPECT_EQ(platform::PrivateTempDirectory(), runtime_.string());
    env_.Set("XDG_RUNTIME_DIR", (runtime_.string() + "/"));
    EXPECT_EQ(platform::PrivateTempDirectory(), runtime_.string());
}

TEST_F(PolicyStorePosixTest, ARuntimeFolderThatIsNotPrivateGivesWayToAnOwnFolderInTmp) {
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

TEST_F(PolicyStorePosixTest, WithoutRuntimeFolderAnOwnFolderOfMode0700IsMadeInTmp) {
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

TEST_F(PolicyStorePosixTest, NothingIsStoredWithoutAnyPrivateFolder) {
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

TEST_F(PolicyStorePosixTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
    fs::path outside = card_.Root() / "outside";
    zem::test::WriteWholeFile(outside / "keep", "precious");
    fs::path root = card_.Root() / "tree";
    fs::create_directories(root);
    fs::create_directory_symlink(outside, root / "dirlink");
    fs::create_symlink(outside / "keep", root / "filelink");
    EXPECT_TRUE(DeleteFolderTree(root.string()));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(zem::test::ReadWholeFile(outside / "keep"), "precious");
}

}  // namespace
}  // namespace zem::account
