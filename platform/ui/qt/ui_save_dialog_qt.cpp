// ShowSaveDialog on Qt: a QFileDialog in save mode, owned by the innermost open dialog.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

#include "platform/ui.h"
#include "platform/ui/qt/dialog_window.h"
#include "platform/ui/qt/qt_text.h"
#include "platform/ui/qt/save_filter.h"
#include "platform/ui/qt/window_stack.h"

namespace zem::platform {
namespace {

// Qt's dialog gives its side bar a fixed width; Japanese place names ("コンピュータ") need more.
void WidenSideBarToItsNames(QFileDialog& dialog) {
    auto* sideBar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sideBar || !sideBar->model()) return;
    int widest = 0;
    for (int row = 0; row < sideBar->model()->rowCount(); ++row) {
        QModelIndex item = sideBar->model()->index(row, 0);
        widest = std::max(widest, sideBar->sizeHintForIndex(item).width());
    }
    const int scrollBar = sideBar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    sideBar->setMinimumWidth(widest + 2 * sideBar->frameWidth() + scrollBar);
}

std::optional<std::string> ExecSaveDialog(const SaveFileRequest& request) {
    qt::PaintOpenWindowsNow();
    QFileDialog dialog(qt::InnermostOpenWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog on every desktop, so that it looks and behaves the same everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
    const QString initial = qt::ToQString(request.initialFolder);
    dialog.setDirectory(!initial.isEmpty() && QDir(initial).exists() ? QDir(initial)
                                                                     : QDir::current());
    const QString filter = qt::QtFilterFromWindows(request.filter);
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(qt::ToQString(request.defaultExtension));
    // Only a name is offered; a folder part in it must not move the dialog elsewhere.
    dialog.selectFile(QFileInfo(qt::ToQString(request.defaultName)).fileName());
    WidenSideBarToItsNames(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
    if (!request.keepWorkingDirectory) QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return qt::ToUtf8(chosen);
}

}  // namespace

std::string UserDocumentsFolder() {
    return QDir::toNativeSeparators(
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toUtf8()
        .toStdString();
}

std::optional<std::string> ShowSaveDialog(const SaveFileRequest& request) {
    std::optional<std::string> chosen;
    RunOnUiThread([&] { chosen = ExecSaveDialog(request); });
    return chosen;
}

}  // namespace zem::platform
