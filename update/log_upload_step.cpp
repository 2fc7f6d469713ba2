#include "update/log_upload_step.h"

#include "device/log_upload.h"
#include "net/http_session.h"

namespace zem::update {

void UploadCardLogs(const app::WorkerJob& job, net::HttpSession& session) {
    device::UploadFailed = false;
    net::UploadSession = &session;
    device::UploadLogDirectory(device::LogFolderPath(job.modulePath), "*.*");
}

}  // namespace zem::update
