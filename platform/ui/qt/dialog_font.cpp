#include "platform/ui/qt/dialog_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "platform/language_id.h"
#include "platform/ui/qt/qt_text.h"

namespace zem::platform::qt {
namespace {

// Proportional Gothic faces first: they are closest to what Japanese Windows shows.
const QStringList& JapaneseSansFamilies() {
    static const QStringList kFamilies = {
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
        QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
        // Monospaced: only when no proportional face is there.
        QStringLiteral("IPAGothic"), QStringLiteral("Droid Sans Fallback")};
    return kFamilies;
}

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

QString InstalledJapaneseSans() {
    for (const QString& family : JapaneseSansFamilies())
        if (QFontDatabase::hasFamily(family)) return family;
    const QStringList any = QFontDatabase::families(QFontDatabase::Japanese);
    return any.isEmpty() ? DesktopSansFamily() : any.first();
}

}  // namespace

QFont DialogFont(const std::string& faceName, int points, std::uint16_t languageId) {
    const QString face = ToQString(faceName);
    QString family;
    if (!IsWindowsDialogFace(face) && QFontDatabase::hasFamily(face))
        family = face;
    else if (languageId == kLangJapanese)
        family = InstalledJapaneseSans();
    else
        family = DesktopSansFamily();
    QStringList families{family};
    families << JapaneseSansFamilies();
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

}  // namespace zem::platform::qt
