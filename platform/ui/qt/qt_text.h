// Text at the boundary between the program (UTF-8, Windows line ends) and Qt. Any thread.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zem::platform::qt {

QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);

// What a lone carriage return (one not followed by a line feed) means to a control.
enum class LoneCarriageReturn {
    LineBreak,  // labels, message boxes and rich edits break the line there
    Dropped,    // plain edits show nothing for it
};

// "\r\n" and a lone "\n" become one line break ('\n'); a lone '\r' as `loneCr` says.
QString ToQtLines(std::string_view utf8, LoneCarriageReturn loneCr);
// The text of a multi-line control as the program reads it: line breaks as "\r\n".
std::string FromQtLines(const QString& text);

}  // namespace zem::platform::qt
