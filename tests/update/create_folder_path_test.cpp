#include "update/list/create_folder_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"

namespace zem::update {
namespace {

class CreateFolderPathTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
    zem::test::CardSandbox card_;
};

TEST_F(CreateFolderPathTest, MakesEveryFolderButNeverTheFileItself) {
    struct Case {
        const char* path;
        int result;
        std::vector<std::string> folders;  // exist afterwards ('/'-separated)
        std::vector<std::string> absent;
    };
    card_.Write("Old/keep.txt", "x");
    card_.Write("plain", "a file in the way");
    for (const Case& c : {
             Case{"a\\b\\c.txt", 0, {"a", "a/b"}, {"a/b/c.txt"}},
             Case{"file.txt", 0, {}, {"file.txt"}},
             Case{"Old\\New\\x.bin", 0, {"Old", "Old/New"}, {"Old/New/x.bin"}},
             Case{"\\rooted\\x", 1, {}, {"rooted"}},
             Case{"trailing\\", 0, {"trailing"}, {}},
             // Something of the name exists: counted as there, as on Windows.
             Case{"plain\\x", 0, {}, {}},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateFolderPath(c.path), c.result);
        for (const auto& f : c.folders) EXPECT_TRUE(platform::IsDirectory(f)) << f;
        for (const auto& f : c.absent) EXPECT_FALSE(card_.Exists(f)) << f;
    }
    EXPECT_EQ(card_.Read("Old/keep.txt"), "x");
}

TEST_F(CreateFolderPathTest, StopsAtTheFirstFolderThatCannotBeMade) {
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::CreateDirectory && zem::test::Slashed(path) == "one/two";
    });
    EXPECT_EQ(CreateFolderPath("one\\two\\three\\f.txt"), 1);
    EXPECT_TRUE(platform::IsDirectory("one"));
    EXPECT_FALSE(card_.Exists("one/two"));
}

TEST_F(CreateFolderPathTest, LooksAtTheFirst248CharactersOnly) {
    // Folders end at characters 247 and 249: the first is made, the second lies past the limit.
    std::string first(246, 'a');
    std::string path = first + "\\b\\c";
    EXPECT_EQ(CreateFolderPath(path), 0);
    EXPECT_TRUE(platform::IsDirectory(first));
    EXPECT_FALSE(card_.Exists(first + "/b"));

    // Characters, not bytes: 100 two-byte characters leave room for the next folder.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(CreateFolderPath(wide + "\\" + wide + "\\x"), 0);
    EXPECT_TRUE(platform::IsDirectory(wide + "/" + wide));
}

}  // namespace
}  // namespace zem::update
