#include "app/messages.h"

#include <atomic>

#include "app/append_status.h"
#include "app/progress_board.h"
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

namespace {

std::atomic<bool> g_unattended{false};

}  // namespace

void SetUnattended(bool unattended) {
    g_unattended.store(unattended);
}

bool Unattended() {
    return g_unattended.load();
}

int ClosedBoxAnswer(unsigned flags) {
    return (flags & platform::kMbButtonMask) == platform::kMbYesNo ? platform::kIdNo
                                                                   : platform::kIdOk;
}

int ShowMessage(MessageId id, unsigned flags) {
    return ShowText(GetMessageText(id), flags);
}

int ShowText(const std::string& text, unsigned flags) {
    if (Unattended()) {
        // Shown with the window's next status: the run ends without anyone's click.
        GetProgressBoard().statusText += text + "\r\n\r\n";
        return ClosedBoxAnswer(flags);
    }
    ShowQueuedStatus();  // the lines so far are on the screen before the box
    return platform::ShowMessageBox(text, flags);
}

std::string MessageWithNumber(MessageId id, long long number) {
    std::string text = GetMessageText(id);
    std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace zem::app
