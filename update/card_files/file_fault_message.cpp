#include "update/card_files/file_fault_message.h"

#include "app/format_text.h"
#include "app/messages.h"
#include "platform/files.h"
#include "text/utf8.h"

namespace zem::update {
namespace {

// The catalog's words for what the user can do something about; nothing for the rest.
std::string ReasonText(platform::FileErrorKind kind) {
    using platform::FileErrorKind;
    switch (kind) {
        case FileErrorKind::NoSpace:
            return app::MessageText(app::msg::kNoSpaceLeft);
        case FileErrorKind::WriteProtected:
            return app::MessageText(app::msg::kWriteProtected);
        case FileErrorKind::AccessDenied:
            return app::MessageText(app::msg::kAccessDenied);
        case FileErrorKind::InUse:
            return app::MessageText(app::msg::kFileInUse);
        case FileErrorKind::PathTooLong:
            return app::MessageText(app::msg::kPathTooLong);
        case FileErrorKind::Other:
            break;
    }
    return {};
}

}  // namespace

std::string FileFaultLine(std::string_view cardName, int error) {
    const std::string name = text::ToValidUtf8(cardName);
    std::string line =
        app::FormatText(app::GetMessageText(app::msg::kCannotWriteFile), name.c_str());
    const std::string reason = error ? ReasonText(platform::ClassifyFileError(error)) : "";
    const std::string system = platform::FileErrorText(error);
    if (!reason.empty()) line += app::MessageText(app::msg::kReasonSeparator) + reason;
    if (!system.empty()) line += " (" + text::ToValidUtf8(system) + ")";
    return line + "\r\n\r\n";
}

}  // namespace zem::update
