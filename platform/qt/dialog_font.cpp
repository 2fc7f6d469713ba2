#include "platform/qt/dialog_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "platform/qt/qt_text.h"

namespace zem::platform::qt {
namespace {

bool IsWindowsDialogFace(const QString& face) {
    static const QStringList kFaces = {QStringLiteral("MS Shell Dlg"),
                                       QStringLiteral("MS Shell Dlg 2"),
                                       QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")};
    return face.isEmpty() || kFaces.contains(face, Qt::CaseInsensitive);
}

QString DesktopSansFamily() {
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    return sans.defaultFamily();
}

}  // namespace

QFont DialogFont(const std::string& faceName, int points) {
    const QString face = ToQString(faceName);
    const QString family = !IsWindowsDialogFace(face) && QFontDatabase::hasFamily(face)
                               ? face
                               : DesktopSansFamily();
    QFont font;
    font.setFamilies({family, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

}  // namespace zem::platform::qt
