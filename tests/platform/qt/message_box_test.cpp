#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/language_id.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui/qt/dialog_font.h"
#include "tests/platform/qt/qt_test_support.h"

namespace zem::platform {
namespace {

using test::TopModalWidget;
using test::WhileModal;

struct BoxCase {
    const char* name;
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;  // NoButton: press Escape
    int result;
};

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsIconAndButtonsAndReturnsTheAnswer) {
    const BoxCase& c = GetParam();
    test::TestApplication();
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons{};
    QString title;
    bool buttonWithIcon = false;
    QStringList families;
    WhileModal([&] {
        auto* box = qobject_cast<QMessageBox*>(TopModalWidget());
        if (!box) return false;
        for (QAbstractButton* button : box->buttons())
            buttonWithIcon = buttonWithIcon || !button->icon().isNull();
        families = box->font().families();
        icon = box->icon();
        buttons = box->standardButtons();
        title = box->windowTitle();
        if (c.press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(c.press)->click();
        return true;
    });
    EXPECT_EQ(c.result, ShowMessageBox("Cannot connect to server", c.flags));
    EXPECT_EQ(c.icon, icon);
    EXPECT_EQ(c.buttons, buttons);
    EXPECT_EQ(QStringLiteral("ZEM"), title);
    // Text only, as on Windows; and the dialogs' face, not the desktop's fallback.
    EXPECT_FALSE(buttonWithIcon);
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(
        qt::DialogFont("MS Shell Dlg", 8, UserUiLanguageId()).families().first().toStdString(),
        families.first().toStdString());
}

// Japanese dialogs and message boxes share one proportional face when one is installed.
TEST(JapaneseFaceTest, IsProportional) {
    test::TestApplication();
    const QStringList families = qt::DialogFont("MS Shell Dlg", 8, kLangJapanese).families();
    ASSERT_FALSE(families.isEmpty());
    if (!QFontDatabase::hasFamily(QStringLiteral("IPAPGothic")))
        GTEST_SKIP() << "no proportional Japanese face installed (scripts/setup)";
    EXPECT_FALSE(QFontDatabase::isFixedPitch(families.first())) << families.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Flags, MessageBoxTest,
    ::testing::Values(BoxCase{"PlainOk", kMbOk, QMessageBox::NoIcon, QMessageBox::Ok,
                              QMessageBox::Ok, kIdOk},
                      BoxCase{"Error", kMbIconError, QMessageBox::Critical, QMessageBox::Ok,
                              QMessageBox::Ok, kIdOk},
                      BoxCase{"Warning", kMbIconWarning, QMessageBox::Warning, QMessageBox::Ok,
                              QMessageBox::NoButton, kIdOk},
                      BoxCase{"Information", kMbIconInformation, QMessageBox::Information,
                              QMessageBox::Ok, QMessageBox::Ok, kIdOk},
                      BoxCase{"QuestionYes", kMbYesNo | kMbIconQuestion, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, kIdYes},
                      BoxCase{"QuestionNo", kMbYesNo | kMbIconQuestion, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No, kIdNo},
                      BoxCase{"EscapeOnYesNoIsNo", kMbYesNo, QMessageBox::NoIcon,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, kIdNo}),
    [](const auto& test) { return std::string(test.param.name); });

// Windows line ends break the line once; text is never taken as markup.
TEST(MessageBoxTextTest, ShowsLinesAndMarkupLiterally) {
    test::TestApplication();
    QString text;
    Qt::TextFormat format{};
    WhileModal([&] {
        auto* box = qobject_cast<QMessageBox*>(TopModalWidget());
        if (!box) return false;
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    ShowMessageBox(
        "Your software is up to date.\r\nNo update is required at this time.\r\n<b>x</b>", kMbOk);
    EXPECT_EQ(QStringLiteral(
                  "Your software is up to date.\nNo update is required at this time.\n<b>x</b>"),
              text);
    EXPECT_EQ(Qt::PlainText, format);
}

}  // namespace
}  // namespace zem::platform
