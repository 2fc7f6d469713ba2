// A folder that is not a card (no pass.ini, no ver.dat) is not filled with the card's files
// unasked: the window asks with No as the default, a batch run refuses with its own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "tests/update/update_flow_fixture.h"

namespace zem::update::test {
namespace {

constexpr unsigned kQuestionFlags =
    platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefaultSecond;

class CardFolderGuardTest : public UpdateFlowTest {
  protected:
    CardFolderGuardTest() {
        server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"});
        for (int i = 0; i < 5; ++i)
            files_.push_back({"Data\\f" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
        AnswerWithList(files_);
    }
    bool AnyWritten() const {
        for (int i = 0; i < 5; ++i)
            if (card_.Exists("Data/f" + std::to_string(i) + ".txt")) return true;
        return false;
    }
    std::vector<ServedFile> files_;
};

TEST_F(CardFolderGuardTest, TheWindowAsksAndNoWritesNothing) {
    RunSession();
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, kQuestionFlags);
    EXPECT_NE(boxes[0].text.find("would add 5 files"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Update this folder anyway?"), std::string::npos);
    EXPECT_FALSE(AnyWritten());
    EXPECT_FALSE(card_.Exists("ver.dat"));
    EXPECT_TRUE(GetRequests().empty());
    EXPECT_NE(Status().find("The folder was not updated."), std::string::npos) << Status();
}

TEST_F(CardFolderGuardTest, YesUpdatesTheFolder) {
    harness_.AnswerMessageBox(platform::kIdYes);
    RunSession();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].flags, kQuestionFlags);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(card_.Read("Data/f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
}

TEST_F(CardFolderGuardTest, ABatchRunRefusesWithoutABox) {
    RunSession({.batch = true});
    ASSERT_TRUE(window_->Ended());
    EXPECT_EQ(window_->Result(), static_cast<int>(app::kExitNotACard));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(AnyWritten());
    EXPECT_NE(Status().find("neither pass.ini nor ver.dat"), std::string::npos) << Status();
}

// A card's own files, or a list that adds only a few, go ahead without a question.
TEST_F(CardFolderGuardTest, ACardOrAFewFilesAreNotAsked) {
    struct Case {
        const char* what;
        std::vector<std::string> present;
    };
    const Case cases[] = {
        {"pass.ini", {"pass.ini"}},
        {"ver.dat", {"ver.dat"}},
        {"two of five there: three to add", {"Data/f0.txt", "Data/f1.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* old : {"pass.ini", "ver.dat", "Data"})
            std::filesystem::remove_all(card_.Root() / old);
        for (const std::string& file : c.present) card_.Write(file, "old");
        RunSession();
        EXPECT_TRUE(Boxes().size() == 1 && Boxes()[0].flags != kQuestionFlags) << Boxes().size();
        EXPECT_EQ(card_.Read("Data/f4.txt"), "file 4");
    }
}

}  // namespace
}  // namespace zem::update::test
