// ShowMessageBox on Qt: a QMessageBox owned by the innermost open dialog.
#include <QMessageBox>

#include "platform/ui.h"
#include "platform/ui/qt/dialog_window.h"
#include "platform/ui/qt/qt_application.h"
#include "platform/ui/qt/qt_text.h"
#include "platform/ui/qt/window_stack.h"

namespace zem::platform {
namespace {

QMessageBox::Icon IconFor(unsigned flags) {
    switch (flags & kMbIconMask) {
        case kMbIconError:
            return QMessageBox::Critical;
        case kMbIconQuestion:
            return QMessageBox::Question;
        case kMbIconWarning:
            return QMessageBox::Warning;
        case kMbIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int ExecMessageBox(const std::string& text, unsigned flags) {
    qt::PaintOpenWindowsNow();  // what the job showed is on the screen first
    const bool yesNo = (flags & kMbButtonMask) == kMbYesNo;
    QMessageBox box(IconFor(flags), QString::fromUtf8(qt::kApplicationName),
                    qt::ToQtLines(text, qt::LoneCarriageReturn::LineBreak),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    qt::InnermostOpenWindow());
    // Texts may carry what a server sent; they are never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.setDefaultButton((flags & kMbDefaultSecond) ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? kIdYes : kIdNo;
    }
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return kIdOk;
}

}  // namespace

int ShowMessageBox(const std::string& text, unsigned flags) {
    int result = 0;
    RunOnUiThread([&] { result = ExecMessageBox(text, flags); });
    return result;
}

}  // namespace zem::platform
