// Template 102 laid out on Qt: dialog units from the font, nothing overlapping, and every
// caption of both languages fits its control.
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "platform/qt/dialog_window.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "tests/qt/qt_test_support.h"

namespace zem::platform {
namespace {

using namespace res;

struct Language {
    const char* name;
    const char* title;
    std::vector<std::pair<int, const char*>> captions;
};

// The program's catalog texts for the main window, as the user sees them.
const Language kEnglish{"English",
                        "ZEM software update ( v 3.4.0 )",
                        {{IDC_EXIT, "Exit"},
                         {IDC_START_UPDATE, "Start update"},
                         {IDC_STATUS_LABEL, "Status"},
                         {IDC_SERIAL_LABEL, "Serial number"},
                         {IDC_PASSWORD_LABEL, "Password"},
                         {IDC_NOTIFY, "Receive update news"},
                         {IDC_CHANGE_USER_INFO, "Change user info"},
                         {IDC_DOWNLOAD_MANUAL, "Download user manual"},
                         {IDC_COUNTER_TEXT, "122/122 Files"}}};
const Language kJapanese{"Japanese",
                         "ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v 3.4.0 )",
                         {{IDC_EXIT, "終了"},
                          {IDC_START_UPDATE, "アップデートチェック"},
                          {IDC_STATUS_LABEL, "診断ソフトダウンロード:"},
                          {IDC_SERIAL_LABEL, "本体シリアルNO"},
                          {IDC_PASSWORD_LABEL, "パスワード"},
                          {IDC_NOTIFY, "アップデート案内"},
                          {IDC_CHANGE_USER_INFO, "登録内容変更"},
                          {IDC_DOWNLOAD_MANUAL, "取扱説明書"},
                          {IDC_COUNTER_TEXT, "122/122 ファイル"}}};

// The room a control gives its caption, in pixels.
QRect CaptionRoom(QWidget* widget) {
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    return qobject_cast<QLabel*>(widget)->contentsRect();
}

QString CaptionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return qobject_cast<QLabel*>(widget)->text();
}

class MainLayoutTest : public ::testing::TestWithParam<Language> {};

TEST_P(MainLayoutTest, ControlsKeepTheirDialogUnitPlacesWithoutOverlapping) {
    test::TestApplication();
    const DialogTemplate& tmpl = MainDialogTemplate();
    test::ScriptedDialog dialog(tmpl);
    dialog.onInit = [&](test::ScriptedDialog& d) {
        for (const auto& [id, text] : GetParam().captions) d.SetItemText(id, text);
        d.SetTitle(GetParam().title);
        QTimer::singleShot(0, [&] {
            qt::QtDialogHost* host = d.Host();
            QWidget* window = host->Window();
            const qt::DialogBaseUnits units = qt::BaseUnitsOf(window->font());
            // An 8-point sans font at 96 DPI, as the dialog asks for.
            EXPECT_EQ(8, window->font().pointSize());
            EXPECT_GE(units.y, 11);
            EXPECT_LE(units.y, 16);
            EXPECT_GE(units.x, 5);
            EXPECT_LE(units.x, 8);
            const QSize client = window->size();
            EXPECT_NEAR(300.0 * units.x / 4, client.width(), 1);
            EXPECT_NEAR(228.0 * units.y / 8, client.height(), 1);

            std::vector<std::pair<int, QRect>> placed;
            for (const ControlTemplate& c : tmpl.controls) {
                const QRect r = host->ItemWidget(c.id)->geometry();
                // Position and size keep the template's proportions of the dialog.
                EXPECT_NEAR(double(c.x) / tmpl.width, double(r.x()) / client.width(), 0.005) << c.id;
                EXPECT_NEAR(double(c.width) / tmpl.width, double(r.width()) / client.width(), 0.005)
                    << c.id;
                EXPECT_NEAR(double(c.y) / tmpl.height, double(r.y()) / client.height(), 0.005) << c.id;
                EXPECT_NEAR(double(c.height) / tmpl.height, double(r.height()) / client.height(), 0.005)
                    << c.id;
                EXPECT_TRUE(QRect(QPoint(), client).contains(r)) << c.id;
                for (const auto& [otherId, other] : placed)
                    EXPECT_FALSE(r.intersects(other)) << c.id << " overlaps " << otherId;
                placed.emplace_back(c.id, r);
            }
            d.EndDialog(kIdOk);
        });
        return true;
    };
    EXPECT_EQ(kIdOk, dialog.DoModal());
}

TEST_P(MainLayoutTest, EveryCaptionFitsItsControl) {
    test::TestApplication();
    test::ScriptedDialog dialog(MainDialogTemplate());
    dialog.onInit = [&](test::ScriptedDialog& d) {
        for (const auto& [id, text] : GetParam().captions) d.SetItemText(id, text);
        QTimer::singleShot(0, [&] {
            for (const auto& [id, text] : GetParam().captions) {
                QWidget* widget = d.Host()->ItemWidget(id);
                widget->ensurePolished();
                const QFontMetrics metrics(widget->font());
                const QString caption = CaptionOf(widget);
                EXPECT_EQ(QString::fromUtf8(text), caption);
                const QRect room = CaptionRoom(widget);
                EXPECT_LE(metrics.horizontalAdvance(caption), room.width())
                    << id << " \"" << text << "\" is clipped";
                EXPECT_LE(metrics.height(), room.height() + 1) << id << " \"" << text << "\"";
            }
            d.EndDialog(kIdOk);
        });
        return true;
    };
    EXPECT_EQ(kIdOk, dialog.DoModal());
}

INSTANTIATE_TEST_SUITE_P(Languages, MainLayoutTest, ::testing::Values(kEnglish, kJapanese),
                         [](const auto& test) { return std::string(test.param.name); });

// Japanese captions need a family with Japanese glyphs among the dialog font's families.
TEST(DialogFontTest, DialogFontFallsBackToAnInstalledJapaneseFamily) {
    test::TestApplication();
    test::ScriptedDialog dialog(MainDialogTemplate());
    bool japaneseCovered = false;
    dialog.onInit = [&](test::ScriptedDialog& d) {
        for (const QString& family : d.Host()->Window()->font().families())
            if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
                japaneseCovered = true;
        d.EndDialog(kIdOk);
        return true;
    };
    dialog.DoModal();
    EXPECT_TRUE(japaneseCovered);
}

}  // namespace
}  // namespace zem::platform
