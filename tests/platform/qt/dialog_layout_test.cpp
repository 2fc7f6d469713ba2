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

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/qt/dialog_units.h"
#include "platform/ui/qt/dialog_window.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "tests/platform/qt/main_window_captions.h"
#include "tests/platform/qt/qt_test_support.h"

namespace zem::platform {
namespace {

using res::MainDialogTemplate;

class MainLayoutTest : public ::testing::TestWithParam<test::MainWindowCaptions> {};

TEST_P(MainLayoutTest, ControlsKeepTheirDialogUnitPlacesWithoutOverlapping) {
    test::TestApplication();
    test::ScopedEnvironment language("LANGUAGE", GetParam().locale);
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
                EXPECT_NEAR(double(c.x) / tmpl.width, double(r.x()) / client.width(), 0.005)
                    << c.id;
                EXPECT_NEAR(double(c.width) / tmpl.width, double(r.width()) / client.width(), 0.005)
                    << c.id;
                EXPECT_NEAR(double(c.y) / tmpl.height, double(r.y()) / client.height(), 0.005)
                    << c.id;
                EXPECT_NEAR(double(c.height) / tmpl.height, double(r.height()) / client.height(),
                            0.005)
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
    test::ScopedEnvironment language("LANGUAGE", GetParam().locale);
    test::ScriptedDialog dialog(MainDialogTemplate());
    dialog.onInit = [&](test::ScriptedDialog& d) {
        for (const auto& [id, text] : GetParam().captions) d.SetItemText(id, text);
        QTimer::singleShot(0, [&] {
            for (const auto& [id, text] : GetParam().captions) {
                QWidget* widget = d.Host()->ItemWidget(id);
                widget->ensurePolished();
                EXPECT_EQ(QString::fromUtf8(text), test::CaptionOf(widget));
                EXPECT_TRUE(test::CaptionFits(widget)) << id << " \"" << text << "\" is clipped";
            }
            d.EndDialog(kIdOk);
        });
        return true;
    };
    EXPECT_EQ(kIdOk, dialog.DoModal());
}

INSTANTIATE_TEST_SUITE_P(Languages, MainLayoutTest,
                         ::testing::Values(test::EnglishMainWindowCaptions(),
                                           test::JapaneseMainWindowCaptions()),
                         [](const auto& test) { return std::string(test.param.language); });

// In Japanese the dialog's own face has Japanese glyphs; in every language some family does.
TEST(DialogFontTest, JapaneseGetsAJapaneseFaceAndEveryLanguageAFallback) {
    test::TestApplication();
    for (const char* locale : {"ja", "en"}) {
        test::ScopedEnvironment language("LANGUAGE", locale);
        test::ScriptedDialog dialog(MainDialogTemplate());
        QStringList families;
        dialog.onInit = [&](test::ScriptedDialog& d) {
            families = d.Host()->Window()->font().families();
            d.EndDialog(kIdOk);
            return true;
        };
        dialog.DoModal();
        ASSERT_FALSE(families.isEmpty());
        auto coversJapanese = [](const QString& family) {
            return QFontDatabase::hasFamily(family) &&
                   QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
        };
        if (std::string(locale) == "ja") {
            EXPECT_TRUE(coversJapanese(families.first()));
        }
        EXPECT_TRUE(std::any_of(families.begin(), families.end(), coversJapanese)) << locale;
    }
}

}  // namespace
}  // namespace zem::platform
