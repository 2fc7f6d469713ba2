#include "platform/ui/qt/qt_text.h"

namespace zem::platform::qt {

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToUtf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString ToQtLines(std::string_view utf8, LoneCarriageReturn loneCr) {
    std::string lines;
    lines.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c != '\r') {
            lines.push_back(c);
        } else if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            // The pair's line feed is taken on the next round.
        } else if (loneCr == LoneCarriageReturn::LineBreak) {
            lines.push_back('\n');
        }
    }
    return ToQString(lines);
}

std::string FromQtLines(const QString& text) {
    std::string utf8 = ToUtf8(text);
    std::string lines;
    lines.reserve(utf8.size() + utf8.size() / 16);
    for (char c : utf8) {
        if (c == '\n') lines.push_back('\r');
        lines.push_back(c);
    }
    return lines;
}

}  // namespace zem::platform::qt
