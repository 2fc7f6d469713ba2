// RunApplication on Qt: the QApplication, then the program's instance on its thread.
#include <QApplication>
#include <QStyleFactory>

#include "platform/application.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/qt_application.h"
#include "res/control_ids.h"

namespace zem::platform {

namespace qt {

void SetUpApplication(QApplication& app) {
    app.setApplicationName(QString::fromUtf8(kApplicationName));
    // One look on every desktop, the one the dialog layouts are checked against.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
    app.setWindowIcon(IconResource(res::IDR_MAINFRAME));
}

}  // namespace qt

int RunApplication(int argc, char** argv,
                   const std::function<void(const std::vector<std::string>& arguments)>& instance) {
    // QApplication keeps a reference to the count for its whole life.
    int count = argc;
    QApplication app(count, argv);
    qt::SetUpApplication(app);
    // Qt has taken out the arguments it knows (-platform, ...); the rest belong to the program.
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    instance(arguments);
    return 0;
}

}  // namespace zem::platform
