// The status line of a card file that cannot be written, in both languages: the file, the
// reason the user can act on, and the system's own words.
#include "update/card_files/file_fault_message.h"

#include <gtest/gtest.h>

#include <string>

#include "app/message_catalog.h"
#include "platform/files.h"
#include "platform/language_id.h"

namespace zem::update {
namespace {

// The system's error number of `kind`, as a failed operation leaves it.
int ErrorOf(platform::FileErrorKind kind) {
    platform::SetInjectedFileError(kind);
    platform::SetFileFaultHook([](platform::FileOp, const std::string&) { return true; });
    platform::DeleteFileAt("any.txt");
    const int error = platform::LastFileError();
    platform::SetFileFaultHook(nullptr);
    platform::SetInjectedFileError(platform::FileErrorKind::Other);
    return error;
}

class FileFaultMessageTest : public ::testing::Test {
  protected:
    void TearDown() override { app::SetUiLanguageIdForTesting(0); }
};

TEST_F(FileFaultMessageTest, NamesTheFileTheReasonAndTheSystemsText) {
    using platform::FileErrorKind;
    struct Case {
        std::uint16_t language;
        FileErrorKind kind;
        std::string start;  // before the system's text in brackets
    };
    const Case cases[] = {
        {platform::kLangEnglishUs, FileErrorKind::NoSpace,
         "Cannot write Data\\a.bin: no space is left on the card"},
        {platform::kLangEnglishUs, FileErrorKind::InUse,
         "Cannot write Data\\a.bin: the file is in use by another program"},
        {platform::kLangEnglishUs, FileErrorKind::Other, "Cannot write Data\\a.bin"},
        {platform::kLangJapanese, FileErrorKind::NoSpace,
         "Data\\a.bin に書き込めません：カードの空き容量がありません"},
        {platform::kLangJapanese, FileErrorKind::WriteProtected,
         "Data\\a.bin に書き込めません：カードが書き込み禁止になっています"},
        {platform::kLangJapanese, FileErrorKind::PathTooLong,
         "Data\\a.bin に書き込めません：パスが長すぎます"},
    };
    for (const Case& c : cases) {
        app::SetUiLanguageIdForTesting(c.language);
        const int error = ErrorOf(c.kind);
        EXPECT_EQ(c.kind, platform::ClassifyFileError(error));
        const std::string line = FileFaultLine("Data\\a.bin", error);
        EXPECT_TRUE(
            line.starts_with(c.start + (c.kind == FileErrorKind::WriteProtected ? "" : " (")))
            << line;
        EXPECT_TRUE(line.ends_with(")\r\n\r\n")) << line;
    }
    // No error known: the file alone.
    app::SetUiLanguageIdForTesting(platform::kLangEnglishUs);
    EXPECT_EQ("Cannot write Data\\a.bin\r\n\r\n", FileFaultLine("Data\\a.bin", 0));
}

}  // namespace
}  // namespace zem::update
