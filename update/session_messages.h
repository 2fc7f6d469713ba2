// The messages of the update: the catalog's by name (app/messages.h) and the two of its own.
// Update worker thread.
#pragma once

#include "app/messages.h"

namespace zem::update {

namespace msg = app::msg;
using app::AppendMessage;
using app::MessageText;
using app::MessageWithNumber;
using app::ShowMessage;
using app::ShowText;

// Not a catalog message: shown when the record table cannot be had.
inline constexpr const char* kNoMemoryForTable = "Internal Error #1";

// "Cannot create file (%d)" with `number`, OK and no icon.
inline void ShowCannotCreateFile(long long number) {
    ShowText(MessageWithNumber(msg::kCannotCreateFile, number));
}

}  // namespace zem::update
