#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

class FilesTest : public ::testing::Test {
  protected:
    void TearDown() override { SetFileFaultHook(nullptr); }
    test::CardSandbox card_;
};

TEST_F(FilesTest, CardPathsUseBackslashes) {
    card_.Write("Support/updater/zem.exe", "abc");
    EXPECT_EQ(FileSize64("Support\\updater\\zem.exe"), 3);
    EXPECT_TRUE(IsDirectory("Support\\updater"));
    EXPECT_EQ(FileSize64("Support\\updater"), -1);
    EXPECT_EQ(FileSize64("missing"), -1);
}

TEST_F(FilesTest, RenameNoReplaceRefusesAnExistingTarget) {
    card_.Write("a", "new");
    card_.Write("b", "old");
    EXPECT_FALSE(RenameNoReplace("a", "b"));
    EXPECT_EQ(card_.Read("b"), "old");
    EXPECT_EQ(card_.Read("a"), "new");
    ASSERT_TRUE(DeleteFileAt("b"));
    EXPECT_TRUE(RenameNoReplace("a", "b"));
    EXPECT_EQ(card_.Read("b"), "new");
    EXPECT_FALSE(card_.Exists("a"));
}

TEST_F(FilesTest, RenameReplaceOverwrites) {
    card_.Write("a", "new");
    card_.Write("b", "old");
    EXPECT_TRUE(RenameReplace("a", "b"));
    EXPECT_EQ(card_.Read("b"), "new");
}

TEST_F(FilesTest, CreateDirectoryFailsWhenItExists) {
    EXPECT_TRUE(CreateDirectoryAt("Reports"));
    EXPECT_FALSE(CreateDirectoryAt("Reports"));
    EXPECT_TRUE(RemoveDirectoryAt("Reports"));
    EXPECT_FALSE(PathExists("Reports"));
}

TEST_F(FilesTest, WriteAndReadBack) {
    auto out = File::Open("f.bin", File::Mode::WriteTruncate);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("hello", 5));
    ASSERT_TRUE(out->Close());
    auto in = File::Open("f.bin", File::Mode::Read);
    ASSERT_TRUE(in);
    char buffer[16];
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(File::Open("missing", File::Mode::Read), nullptr);
    EXPECT_EQ(File::Open(".", File::Mode::Read), nullptr);
}

TEST_F(FilesTest, ReadOpenGivesTheSizeAndNeverWaitsOnAFifo) {
    card_.Write("f.bin", std::string(1234, 'f'));
    auto file = File::Open("f.bin", File::Mode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 1234);
    // Without a writer, a blocking open of a FIFO would never return.
    ASSERT_EQ(::mkfifo((card_.Root() / "pipe").c_str(), 0600), 0);
    auto pipe = File::Open("pipe", File::Mode::Read);
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->Size(), -1);
}

TEST_F(FilesTest, CreateNewRefusesAnythingAlreadyThereLinksIncluded) {
    card_.Write("old", "keep");
    std::filesystem::create_symlink(card_.Root() / "target", card_.Root() / "link");
    EXPECT_EQ(File::Open("old", File::Mode::CreateNew), nullptr);
    EXPECT_EQ(File::Open("link", File::Mode::CreateNew), nullptr);
    EXPECT_EQ(card_.Read("old"), "keep");
    EXPECT_FALSE(card_.Exists("target"));  // the link's target was not created through it
    auto out = File::Open("fresh", File::Mode::CreateNew);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->Write("x", 1));
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(card_.Read("fresh"), "x");
}

TEST_F(FilesTest, ListDirectoryMarksFoldersAndHiddenFiles) {
    card_.Write("logs/a.txt", "1");
    card_.Write("logs/.hidden", "2");
    card_.Write("logs/sub/b.txt", "3");
    auto entries = ListDirectory("logs");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    for (const auto& e : *entries) {
        EXPECT_EQ(e.isDirectory, e.name == "sub") << e.name;
        EXPECT_EQ(e.isHidden, e.name == ".hidden") << e.name;
    }
    EXPECT_FALSE(ListDirectory("nothing"));
}

TEST_F(FilesTest, FaultHookFailsTheNamedOperation) {
    card_.Write("keep", "x");
    SetFileFaultHook([](FileOp op, const std::string& path) {
        return (op == FileOp::Delete && path == "keep") || (op == FileOp::Write && path == "full");
    });
    EXPECT_FALSE(DeleteFileAt("keep"));
    EXPECT_TRUE(card_.Exists("keep"));
    auto out = File::Open("full", File::Mode::WriteTruncate);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->Write("x", 1));
    SetFileFaultHook(nullptr);
    EXPECT_TRUE(DeleteFileAt("keep"));
}

}  // namespace
}  // namespace zem::platform
