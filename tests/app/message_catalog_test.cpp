#include "app/message_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui/headless/headless_ui.h"

namespace zem::app {
namespace {

constexpr std::uint16_t kEnglish = 0x0409;
constexpr std::uint16_t kJapanese = 0x0411;

class MessageCatalogTest : public ::testing::Test {
  protected:
    void TearDown() override { SetUiLanguageIdForTesting(0); }
};

TEST_F(MessageCatalogTest, TextsThatAreEasyToGetWrong) {
    struct Case {
        std::uint16_t language;
        MessageId id;
        const char* text;
    };
    const Case cases[] = {
        {kEnglish, 1, "%s software update ( v %s )"},
        {kJapanese, 1,
         "%s  \xEF\xBD\xB1\xEF\xBD\xAF\xEF\xBE\x8C\xEF\xBE\x9F\xEF\xBE\x83\xEF\xBE\x9E"
         "\xEF\xBD\xB0\xEF\xBE\x84 ( v %s )"},  // two blanks, half-width katakana
        {kJapanese, 16, "  \xE3\x80\x92(&C)"},  // "  〒" and its shortcut
        {kEnglish, 50, "Your software is up to date.\r\nNo update is required at this time."},
        {kEnglish, 52, "Downloading client udate... \r\n"},
        {kJapanese, 52, "Downloading client udate... \r\n"},
        {kJapanese, 62, "Update failed"},
        {kEnglish, 59, " * %d bytes:"},
        {kEnglish, 60, " OK\r\n\r\n"},
        {kJapanese, 61, " 失敗\r\n\r\n"},
        {kJapanese, 43, "認証確認がとれていません。もう一度登録しますか？"},
        {kEnglish, 70, "An application update is needed. Please click on \"Update\" button first"},
        {kJapanese, 70,
         "新しいアプリケーションに変わっています\n\"アップデートチェック\"を行ってから\n"
         "\"登録内容変更\"へお進みください"},
        {kEnglish, 76,
         "\n\rPlease review the Privacy Policy by clicking the \"View Privacy Policy\" "
         "button.\n\rThen, accept the Privacy Policy by clicking the \"Accept\" button."},
        {kJapanese, 76,
         "\n\rプライバシーポリシーは「プライバシーポリシー表示」ボタンよりご確認ください。\n\r"
         "プライバシーポリシーをご確認の上、「同意する」ボタンをクリックしてください。"},
        {kEnglish, 80, "User manual:\r\n  * "},
        {kJapanese, 79, "KB"},
        {kEnglish, 82, "The downloaded program could not be verified and was not started"},
        {kJapanese, 82, "ダウンロードしたプログラムを確認できなかったため、起動しませんでした。"},
        {kEnglish, 90,
         "The server's certificate could not be verified: the connection was refused"},
        {kJapanese, 90, "サーバーの証明書を確認できなかったため、接続しませんでした。"},
    };
    for (const Case& c : cases) {
        SetUiLanguageIdForTesting(c.language);
        EXPECT_EQ(std::string(c.text), GetMessageText(c.id))
            << "message " << c.id << " language " << c.language;
    }
}

TEST_F(MessageCatalogTest, UnknownIdsGiveTheEmptyTextNeverNull) {
    for (std::uint16_t language : {kEnglish, kJapanese}) {
        SetUiLanguageIdForTesting(language);
        for (MessageId id : {0, -1, 10, 22, 48, 51, 63, 66, 150, 1000}) {
            const char* text = GetMessageText(id);
            ASSERT_NE(nullptr, text) << id;
            EXPECT_EQ(std::string(), text) << id;
        }
    }
}

TEST_F(MessageCatalogTest, BothTablesHoldTheSameIds) {
    auto ids = [](std::uint16_t language) {
        SetUiLanguageIdForTesting(language);
        std::vector<MessageId> found;
        for (MessageId id = 1; id < 200; ++id)
            if (*GetMessageText(id)) found.push_back(id);
        return found;
    };
    const std::vector<MessageId> english = ids(kEnglish);
    EXPECT_EQ(english, ids(kJapanese));
    EXPECT_EQ(82u, english.size());  // 59 described, plus 82 to 104
}

TEST_F(MessageCatalogTest, OnlyJapaneseJapanSelectsTheJapaneseTable) {
    struct Case {
        std::uint16_t language;
        const char* exit;
    };
    const Case cases[] = {
        {kJapanese, "終了(&X)"}, {kEnglish, "E&xit"}, {0x0804, "E&xit"},  // Chinese
        {0x0412, "E&xit"},                                                // Korean
        {0x0407, "E&xit"},                                                // German
    };
    for (const Case& c : cases) {
        SetUiLanguageIdForTesting(c.language);
        EXPECT_EQ(c.language, UiLanguageId());
        EXPECT_EQ(std::string(c.exit), GetMessageText(2)) << c.language;
    }
}

// A dialog with two labels and a button, to set captions on.
const platform::DialogTemplate& CaptionTemplate() {
    static const platform::DialogTemplate kTemplate{
        .id = 900,
        .width = 100,
        .height = 50,
        .caption = "caption test",
        .controls = {{10, platform::ControlKind::Static, "ten", 0, 0, 10, 8},
                     {11, platform::ControlKind::PushButton, "eleven", 0, 10, 10, 8}},
    };
    return kTemplate;
}

class CaptionDialog : public platform::Dialog {
  public:
    CaptionDialog() : Dialog(CaptionTemplate()) {}
};

TEST_F(MessageCatalogTest, CaptionTableSkipsMissingControlsAndStopsAtTheEndRow) {
    SetUiLanguageIdForTesting(kEnglish);
    platform::headless::Harness harness;
    CaptionDialog dialog;
    auto window = harness.Open(dialog);
    const CaptionEntry table[] = {{10, 2}, {99, 3}, {11, 4}, {0, 0}, {10, 5}};
    ApplyCaptionTable(table, dialog);
    EXPECT_EQ("E&xit", window.Text(10));
    EXPECT_EQ("S&tatus", window.Text(11));
    EXPECT_FALSE(window.Has(99));
}

}  // namespace
}  // namespace zem::app
