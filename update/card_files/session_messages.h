// The messages of the update: the catalog's by name (app/messages.h) and the two of its own.
// Update worker thread.
#pragma once

#include "app/job_report.h"
#include "app/messages.h"

namespace zem::update {

namespace msg = app::msg;
using app::AppendMessage;
using app::MessageText;
using app::MessageWithNumber;

// Not a catalog message: shown when the record table cannot be had.
inline constexpr const char* kNoMemoryForTable = "Internal Error #1";

// "Cannot create file (%d)" with `number`, OK and no icon.
inline void ShowCannotCreateFile(const app::JobReport& report, long long number) {
    report.AskText(MessageWithNumber(msg::kCannotCreateFile, number));
}

}  // namespace zem::update
