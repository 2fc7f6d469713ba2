#include "update/session_messages.h"

#include "app/append_status.h"
#include "platform/ui.h"

namespace zem::update {

std::string MessageText(app::MessageId id) {
    return app::GetMessageText(id);
}

void AppendMessage(const app::WorkerJob& job, app::MessageId id) {
    app::AppendStatus(job, app::GetMessageText(id));
}

int ShowMessage(app::MessageId id, unsigned flags) {
    app::ShowQueuedStatus();
    return platform::ShowMessageBox(app::GetMessageText(id), flags);
}

int ShowText(const std::string& text, unsigned flags) {
    app::ShowQueuedStatus();
    return platform::ShowMessageBox(text, flags);
}

std::string MessageWithNumber(app::MessageId id, long long number) {
    std::string text = app::GetMessageText(id);
    std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

void ShowCannotCreateFile(long long number) {
    ShowText(MessageWithNumber(msg::kCannotCreateFile, number));
}

}  // namespace zem::update
