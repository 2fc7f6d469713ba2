// The program's main window on Qt: it opens with the card's credentials and every caption of
// the user's language, readable in full.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "app/plovik_dlg.h"
#include "platform/language_id.h"
#include "platform/ui/qt/dialog_window.h"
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

// After a job, and the box it showed, Enter belongs to "Start update" again: the status box,
// where the focus went while the buttons were disabled, takes no typing; each label's shortcut
// reaches its own control.
TEST_P(MainWindowOnQtTest, AJobEndsWithTheFocusOnStartAndTheStatusBoxReadOnly) {
    const LanguageCase& c = GetParam();
    test::TestApplication();
    test::ScopedEnvironment language("LANGUAGE", c.captions.locale);
    SetUiLanguageIdForTesting(c.languageId);
    test::CardSandbox card;
    MainWindowJobs jobs = NotBuiltJobs();
    jobs.runUpdate = [](WorkerJob& job) {
        job.Report().Ask(msg::kNeedCredentials);
        return 0u;
    };
    CPlovikDlg window(jobs);
    bool boxSeen = false;
    QTimer::singleShot(0, [&] {
        platform::qt::QtDialogHost* host = platform::qt::InnermostDialogHost();
        ASSERT_NE(nullptr, host);
        auto* status = host->ItemWidget(res::IDC_STATUS);
        EXPECT_TRUE(status->property("readOnly").toBool());
        for (auto [label, buddy] : {std::pair{res::IDC_SERIAL_LABEL, res::IDC_SERIAL},
                                    {res::IDC_PASSWORD_LABEL, res::IDC_PASSWORD},
                                    {res::IDC_STATUS_LABEL, res::IDC_STATUS}})
            EXPECT_EQ(host->ItemWidget(buddy),
                      qobject_cast<QLabel*>(host->ItemWidget(label))->buddy())
                << label;
        auto* start = qobject_cast<QAbstractButton*>(host->ItemWidget(res::IDC_START_UPDATE));
        start->setFocus();
        start->click();
        test::WhileModal([&] {
            auto* box = qobject_cast<QMessageBox*>(test::TopModalWidget());
            if (!box) return false;
            boxSeen = true;
            box->accept();
            return true;
        });
        EXPECT_TRUE(test::ProcessEventsUntil([&] { return start->isEnabled(); }));
        EXPECT_EQ(start, host->Window()->focusWidget());
        qobject_cast<QAbstractButton*>(host->ItemWidget(res::IDC_EXIT))->click();
    });
    EXPECT_EQ(platform::kIdOk, window.DoModal());
    EXPECT_TRUE(boxSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MainWindowOnQtTest,
    ::testing::Values(LanguageCase{platform::kLangEnglishUs, test::EnglishMainWindowCaptions()},
                      LanguageCase{platform::kLangJapanese, test::JapaneseMainWindowCaptions()}),
    [](const auto& test) { return std::string(test.param.captions.language); });

}  // namespace
}  // namespace zem::app
