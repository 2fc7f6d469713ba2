// RunApplication on Qt: the QApplication, then the program's instance on its thread.
#include <QApplication>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

#include "platform/application.h"
#include "platform/language_id.h"
#include "platform/system.h"
#include "platform/ui/qt/dialog_font.h"
#include "platform/ui/qt/qt_application.h"

namespace zem::platform {

namespace qt {
namespace {

// Qt's own texts (the buttons of message boxes, the file dialog) in the language of the
// program's texts, as the system's own dialogs are on Windows. Without Qt's translations
// installed they stay English.
void TranslateQtTexts(QApplication& app) {
    if (UserUiLanguageId() != kLangJapanese) return;
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

// Buttons of message boxes and of the file dialog carry their text only, as a Windows
// dialog program's do, whatever the desktop theme would add.
class TextOnlyButtonsStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Message boxes and the file dialog in the dialogs' face: for Japanese the same proportional
// Gothic, not whatever the desktop falls back to for the glyphs. The size stays the desktop's.
void UseDialogFace(QApplication& app) {
    QFont font = app.font();
    font.setFamilies(DialogFont("MS Shell Dlg", font.pointSize(), UserUiLanguageId()).families());
    app.setFont(font);
}

}  // namespace

void SetUpApplication(QApplication& app) {
    app.setApplicationName(QString::fromUtf8(kApplicationName));
    // One look on every desktop, the one the dialog layouts are checked against.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new TextOnlyButtonsStyle(fusion));
    UseDialogFace(app);
    TranslateQtTexts(app);
}

}  // namespace qt

int RunApplication(int argc, char** argv,
                   const std::function<void(const std::vector<std::string>& arguments)>& instance) {
    // Qt sees the program's name only: every argument belongs to the program, and Qt's own
    // switches (-style, -reverse, ...) must not change the window (QT_QPA_PLATFORM and the
    // other environment settings still apply).
    static char fallbackName[] = "zem.exe";
    char* qtArguments[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtCount = 1;  // QApplication keeps a reference to it for its whole life
    QApplication app(qtCount, qtArguments);
    qt::SetUpApplication(app);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    instance(arguments);
    return 0;
}

}  // namespace zem::platform
