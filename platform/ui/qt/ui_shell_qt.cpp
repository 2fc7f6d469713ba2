// ShellOpen on Qt: the desktop's default program.
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include "platform/files.h"
#include "platform/ui.h"
#include "platform/ui/qt/qt_text.h"

namespace zem::platform {
namespace {

bool NamesUrl(const QString& target) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(target).hasMatch();
}

// A card path or native path as an absolute file name, relative ones below the working
// directory.
QString AbsoluteNativePath(const std::string& path) {
    return QDir::current().absoluteFilePath(qt::ToQString(NativePath(path)));
}

}  // namespace

bool ShellOpen(const std::string& target) {
    const QString text = qt::ToQString(target);
    const QUrl url = NamesUrl(text) ? QUrl(text, QUrl::StrictMode)
                                    : QUrl::fromLocalFile(AbsoluteNativePath(target));
    if (!url.isValid()) return false;
    bool opened = false;
    RunOnUiThread([&] { opened = QDesktopServices::openUrl(url); });
    return opened;
}

}  // namespace zem::platform
