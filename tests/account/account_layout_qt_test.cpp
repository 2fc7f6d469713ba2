// The consent dialog and the registration form on Qt in both languages: every caption fits
// its control, and each field lines up with its label. With ZEM_SCREENSHOT_DIR set, each
// dialog is also saved there as a picture (consent_en.png, registration_ja.png, ...).
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "account/agree_dialog.h"
#include "account/reg_dialog.h"
#include "app/message_catalog.h"
#include "platform/language_id.h"
#include "platform/ui/qt/dialog_qt.h"
#include "platform/ui/qt/dialog_window.h"
#include "res/control_ids.h"
#include "tests/platform/qt/qt_test_support.h"

namespace zem::account {
namespace {

using platform::qt::QtDialogHost;

struct LayoutCase {
    const char* name;  // also the picture's name
    const char* locale;
    std::uint16_t language;
    std::function<std::unique_ptr<platform::Dialog>()> make;
};

void ExpectCaptionsFit(QtDialogHost& host, const platform::DialogTemplate& tmpl) {
    for (const platform::ControlTemplate& c : tmpl.controls) {
        QWidget* widget = host.ItemWidget(c.id);
        ASSERT_NE(widget, nullptr) << c.id;
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QPushButton*>(widget)) continue;
        EXPECT_FALSE(test::CaptionOf(widget).isEmpty()) << c.id;
        EXPECT_TRUE(test::CaptionFits(widget))
            << c.id << " \"" << test::CaptionOf(widget).toStdString() << "\" is clipped";
    }
}

// Each label starts where its field starts and ends above it; the postal-code label sits
// to the left of its field, within its height.
void ExpectFieldsLineUp(QtDialogHost& host) {
    const std::pair<int, int> stacked[] = {
        {res::IDC_REG_NAME_LABEL, res::IDC_REG_NAME},
        {res::IDC_REG_COMPANY_LABEL, res::IDC_REG_COMPANY},
        {res::IDC_REG_DISTRIBUTOR_LABEL, res::IDC_REG_DISTRIBUTOR},
        {res::IDC_REG_ADDRESS_LABEL, res::IDC_REG_ADDRESS1},
        {res::IDC_REG_PHONE_LABEL, res::IDC_REG_PHONE},
        {res::IDC_REG_FAX_LABEL, res::IDC_REG_FAX},
        {res::IDC_REG_EMAIL_LABEL, res::IDC_REG_EMAIL},
    };
    for (auto [labelId, editId] : stacked) {
        const QRect label = host.ItemWidget(labelId)->geometry();
        const QRect edit = host.ItemWidget(editId)->geometry();
        EXPECT_NEAR(label.left(), edit.left(), 1) << labelId;
        EXPECT_LT(label.bottom(), edit.top()) << labelId;
    }
    const QRect zipLabel = host.ItemWidget(res::IDC_STATIC)->geometry();
    const QRect zip = host.ItemWidget(res::IDC_REG_ZIP)->geometry();
    EXPECT_LT(zipLabel.right(), zip.left());
    EXPECT_GE(zipLabel.top(), zip.top());
    EXPECT_LE(zipLabel.bottom(), zip.bottom());
}

class AccountLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AccountLayoutTest, CaptionsFitAndFieldsLineUp) {
    test::TestApplication();
    test::ScopedEnvironment language("LANGUAGE", GetParam().locale);
    app::SetUiLanguageIdForTesting(GetParam().language);
    std::unique_ptr<platform::Dialog> dialog = GetParam().make();
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        QtDialogHost* host = platform::qt::InnermostDialogHost();
        ASSERT_NE(host, nullptr);
        ExpectCaptionsFit(*host, dialog->Template());
        if (dialog->Template().id == res::IDD_REGISTRATION) {
            ExpectFieldsLineUp(*host);
            // Typing starts in the first field; OK stays the template's first tab stop.
            EXPECT_EQ(host->Window()->focusWidget(), host->ItemWidget(res::IDC_REG_NAME));
            QWidget* next = host->ItemWidget(platform::kIdCancel)->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
            EXPECT_EQ(next, host->ItemWidget(res::IDC_REG_NAME));
        }
        if (dialog->Template().id == res::IDD_CONSENT) {
            auto* note = qobject_cast<QTextEdit*>(host->ItemWidget(res::IDC_POLICY_TEXT));
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->isReadOnly());
            EXPECT_EQ(note->document()->begin().blockFormat().alignment() & Qt::AlignHCenter,
                      Qt::AlignHCenter);
        }
        if (const char* dir = std::getenv("ZEM_SCREENSHOT_DIR")) {
            QWidget* window = host->Window();
            const QString path = QString::fromUtf8(dir) + "/" + GetParam().name + ".png";
            EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        }
        inspected = true;
        host->EndDialog(platform::kIdCancel);
    });
    EXPECT_EQ(dialog->DoModal(), platform::kIdCancel);
    EXPECT_TRUE(inspected);
    app::SetUiLanguageIdForTesting(0);
}

std::unique_ptr<platform::Dialog> Consent() {
    return std::make_unique<CAgreeDialog>();
}
std::unique_ptr<platform::Dialog> Registration() {
    return std::make_unique<CRegDialog>();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, AccountLayoutTest,
    ::testing::Values(
        LayoutCase{"consent_en", "en_US", platform::kLangEnglishUs, Consent},
        LayoutCase{"consent_ja", "ja_JP", platform::kLangJapanese, Consent},
        LayoutCase{"registration_en", "en_US", platform::kLangEnglishUs, Registration},
        LayoutCase{"registration_ja", "ja_JP", platform::kLangJapanese, Registration}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zem::account
