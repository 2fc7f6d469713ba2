#include "platform/ui/qt/save_filter.h"

#include <QStringList>

#include "platform/ui/qt/qt_text.h"

namespace zem::platform::qt {

QString QtFilterFromWindows(std::string_view windowsFilter) {
    // Description and pattern alternate between bars; an empty field ends the list.
    const QStringList fields = ToQString(windowsFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i].trimmed();
        QString patterns = fields[i + 1].trimmed();
        if (description.isEmpty() || patterns.isEmpty()) break;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString bracketed = QLatin1Char('(') + patterns + QLatin1Char(')');
        filters << (description.contains(bracketed) ? description
                                                    : description + QLatin1Char(' ') + bracketed);
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace zem::platform::qt
