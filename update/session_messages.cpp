#include "update/session_messages.h"

namespace zem::update {

void ShowCannotCreateFile(const app::JobReport& report, long long number) {
    report.AskText(MessageWithNumber(msg::kCannotCreateFile, number));
}

}  // namespace zem::update
