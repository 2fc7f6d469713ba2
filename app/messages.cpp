#include "app/messages.h"

#include "app/append_status.h"
#include "net/transfer_result.h"
#include "platform/ui.h"

namespace zem::app {

MessageId CannotConnectMessage(int transferResult) {
    return transferResult == net::kTransferCertificateRefused ? msg::kCertificateRefused
                                                              : msg::kCannotConnect;
}

std::string MessageText(MessageId id) {
    return GetMessageText(id);
}

void AppendMessage(const WorkerJob& job, MessageId id) {
    job.Report().AppendStatus(GetMessageText(id));
}

int ShowMessage(MessageId id, unsigned flags) {
    ShowQueuedStatus();  // the lines so far are on the screen before the box
    return platform::ShowMessageBox(GetMessageText(id), flags);
}

int ShowText(const std::string& text, unsigned flags) {
    ShowQueuedStatus();
    return platform::ShowMessageBox(text, flags);
}

std::string MessageWithNumber(MessageId id, long long number) {
    std::string text = GetMessageText(id);
    std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace zem::app
