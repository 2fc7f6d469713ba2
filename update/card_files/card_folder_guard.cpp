#include "update/card_files/card_folder_guard.h"

#include <string>

#include "app/card_credentials.h"
#include "platform/files.h"
#include "platform/system.h"
#include "text/utf8.h"
#include "update/card_files/session_messages.h"
#include "update/list/program_files.h"

namespace zem::update {

bool LooksLikeCard() {
    return platform::PathExists(app::kCredentialsName) || platform::PathExists(kVerDatPath);
}

std::size_t CountMissingFiles(const std::vector<UpdateFileRecord>& records) {
    std::size_t missing = 0;
    for (const UpdateFileRecord& record : records) {
        if (!platform::PathExists(std::string(NameOf(record)))) ++missing;
    }
    return missing;
}

bool ConfirmCardFolder(const app::WorkerJob& job, const std::vector<UpdateFileRecord>& records) {
    if (LooksLikeCard()) return true;
    const std::size_t missing = CountMissingFiles(records);
    if (missing <= kFewFiles) return true;
    const std::string notice =
        MessageWithNumber(msg::kNotACardFolder, static_cast<long long>(missing)) + "\r\n" +
        text::ToValidUtf8(platform::CurrentDirectory());
    const app::JobReport report = job.Report();
    if (!job.batch) {
        const int answer = report.AskText(
            notice + "\r\n\r\n" + MessageText(msg::kUpdateThisFolder),
            platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefaultSecond);
        if (answer == platform::kIdYes) return true;
    }
    report.AppendStatus(notice + "\r\n" + MessageText(msg::kNotACardRefused) + "\r\n");
    return false;
}

}  // namespace zem::update
