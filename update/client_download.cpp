#include "update/client_download.h"

#include <string>

#include "app/kilobyte_progress.h"
#include "app/window_messages.h"
#include "net/http_session.h"
#include "platform/files.h"
#include "update/session_messages.h"
#include "update/update_session.h"

namespace zem::update {
namespace {

int Fetch(const app::WorkerJob& job, const std::string& url, net::HttpSession& session) {
    session.SetProgressCallback(
        [&job](std::int64_t total, std::int64_t now, std::int64_t upTotal, std::int64_t upNow) {
            return OnClientProgress(job, total, now, upTotal, upNow);
        });
    session.SetNarrowUrl(url);
    session.SetReplyLimit(kClientReplyLimit);
    session.SetReplyFile(kClientStagingPath);
    return session.Perform();
}

}  // namespace

int OnClientProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow, std::int64_t, std::int64_t) {
    return app::PostKilobyteProgress(job, downloadTotal, downloadNow);
}

void RemoveClientStagingFile() {
    if (platform::PathExists(kClientStagingPath)) platform::DeleteFileAt(kClientStagingPath);
}

bool DownloadClient(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session) {
    AppendMessage(job, msg::kDownloadingClient);
    const std::string url(answer.Bytes().substr(kClientUrlOffset));
    answer.Release();
    if (Fetch(job, url, session) != 0) {
        RemoveClientStagingFile();
        AppendMessage(job, msg::kStatusError);
        ShowMessage(msg::kDownloadError);
        return false;
    }
    if (!platform::RenameReplace(kClientStagingPath, kNewClientName)) {
        const int error = platform::LastFileError();
        RemoveClientStagingFile();
        AppendMessage(job, msg::kStatusError);
        ShowCannotCreateFile(error);
        return false;
    }
    AppendMessage(job, msg::kStatusOk);
    job.hWnd.Post(app::WM_RESTART_CLIENT, 1);
    return true;
}

}  // namespace zem::update
