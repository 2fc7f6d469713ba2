#include "update/log_upload_step.h"

#include "device/log_upload.h"
#include "net/http_session.h"

namespace zem::update {

void UploadCardLogs(const app::WorkerJob& job, net::HttpSession& session) {
    device::UploadFailed = false;
    net::UploadSession = &session;
    // Away from its card the program has no log folder and leaves every folder alone.
    const std::optional<std::string> folder = device::LogFolderPath(job.modulePath);
    if (folder) device::UploadLogDirectory(*folder, "*.*");
}

}  // namespace zem::update
