// The program's main window on Qt: it opens with the card's credentials and every caption of
// the user's language, readable in full.
#include <QAbstractButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "platform/language_id.h"
#include "platform/qt/dialog_window.h"
#include "res/control_ids.h"
#include "tests/platform/qt/main_window_captions.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/support/sandbox.h"

namespace zem::app {
namespace {

struct LanguageCase {
    std::uint16_t languageId;
    const test::MainWindowCaptions& captions;
};

class MainWindowOnQtTest : public ::testing::TestWithParam<LanguageCase> {
  protected:
    void TearDown() override { SetUiLanguageIdForTesting(0); }
};

TEST_P(MainWindowOnQtTest, OpensWithCredentialsAndReadableCaptions) {
    const LanguageCase& c = GetParam();
    test::TestApplication();
    test::ScopedEnvironment language("LANGUAGE", c.captions.locale);
    SetUiLanguageIdForTesting(c.languageId);
    test::CardSandbox card;
    card.Write("pass.ini", "serial=ABC123456\r\npass=secret\r\n");

    CPlovikDlg window(NotBuiltJobs());
    QTimer::singleShot(0, [&] {
        platform::qt::QtDialogHost* host = platform::qt::InnermostDialogHost();
        ASSERT_NE(nullptr, host);
        EXPECT_EQ(QString::fromUtf8(c.captions.title), host->Window()->windowTitle());
        for (const auto& [id, text] : c.captions.captions) {
            if (id == res::IDC_COUNTER_TEXT) continue;  // set by the jobs
            QWidget* widget = host->ItemWidget(id);
            EXPECT_EQ(QString::fromUtf8(text), test::CaptionOf(widget)) << id;
            EXPECT_TRUE(test::CaptionFits(widget)) << id << " \"" << text << "\" is clipped";
        }
        EXPECT_EQ("ABC123456", host->GetItemText(res::IDC_SERIAL));
        EXPECT_EQ("secret", host->GetItemText(res::IDC_PASSWORD));
        EXPECT_TRUE(host->GetCheck(res::IDC_NOTIFY));
        for (int id :
             {res::IDC_COUNTER_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_BAR, res::IDC_FILE_TEXT})
            EXPECT_FALSE(host->IsItemVisible(id)) << id;
        EXPECT_EQ(host->ItemWidget(res::IDC_START_UPDATE), host->Window()->focusWidget());
        EXPECT_FALSE(host->Window()->windowIcon().isNull());
        // Exit ends the window.
        qobject_cast<QAbstractButton*>(host->ItemWidget(res::IDC_EXIT))->click();
    });
    EXPECT_EQ(platform::kIdOk, window.DoModal());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MainWindowOnQtTest,
    ::testing::Values(LanguageCase{platform::kLangEnglishUs, test::EnglishMainWindowCaptions()},
                      LanguageCase{platform::kLangJapanese, test::JapaneseMainWindowCaptions()}),
    [](const auto& test) { return std::string(test.param.captions.language); });

}  // namespace
}  // namespace zem::app
