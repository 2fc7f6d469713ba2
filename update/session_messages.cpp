#include "update/session_messages.h"

namespace zem::update {

void ShowCannotCreateFile(long long number) {
    ShowText(MessageWithNumber(msg::kCannotCreateFile, number));
}

}  // namespace zem::update
