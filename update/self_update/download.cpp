#include "update/self_update/download.h"

#include <string>

#include "app/kilobyte_progress.h"
#include "net/http_session.h"
#include "platform/files.h"
#include "update/card_files/file_fault_message.h"
#include "update/card_files/session_messages.h"

namespace zem::update {
namespace {

int Fetch(const app::WorkerJob& job, const std::string& url, net::HttpSession& session,
          bool sha256) {
    // The counter and its bar follow the download in kilobytes, as the manual's do.
    const app::JobReport report = job.Report();
    report.SetCounterUnit(MessageText(msg::kKilobytesUnit));
    report.ShowCounter(true);
    session.SetProgressCallback(
        [&job](std::int64_t total, std::int64_t now, std::int64_t upTotal, std::int64_t upNow) {
            return OnClientProgress(job, total, now, upTotal, upNow);
        });
    session.SetNarrowUrl(url);
    session.SetReplyLimit(kClientReplyLimit);
    session.SetReplyFile(kClientStagingPath, 0, /*digest=*/false, sha256);
    return session.Perform();
}

// With the manifest in force the client must be the one it names, besides its own signature.
bool IsTheSignedClient(const CatalogStanding& catalog, const net::HttpSession& session) {
    if (catalog.state != CatalogState::InForce) return true;
    const auto& signedClient = catalog.manifest->client;
    return signedClient && session.StreamedSha256() &&
           *session.StreamedSha256() == signedClient->sha256;
}

}  // namespace

int OnClientProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow, std::int64_t, std::int64_t) {
    return app::PostKilobyteProgress(job, downloadTotal, downloadNow);
}

void RemoveClientStagingFile() {
    if (platform::PathExists(kClientStagingPath)) platform::DeleteFileAt(kClientStagingPath);
}

bool DownloadClient(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session,
                    const CatalogStanding& catalog) {
    if (catalog.state == CatalogState::Refused) {
        job.Report().Ask(catalog.refusal, platform::kMbIconError);
        return false;
    }
    AppendMessage(job, msg::kDownloadingClient);
    const std::string url(answer.Bytes().substr(kClientUrlOffset));
    answer.Release();
    const bool inForce = catalog.state == CatalogState::InForce;
    if (Fetch(job, url, session, inForce) != 0) {
        RemoveClientStagingFile();
        AppendMessage(job, msg::kStatusError);
        job.Report().Ask(msg::kDownloadError);
        return false;
    }
    if (!IsTheSignedClient(catalog, session)) {
        RemoveClientStagingFile();
        AppendMessage(job, msg::kStatusError);
        job.Report().Ask(msg::kClientNotSigned, platform::kMbIconError);
        return false;
    }
    if (!platform::RenameReplace(kClientStagingPath, kNewClientName)) {
        const int error = platform::LastFileError();
        RemoveClientStagingFile();
        AppendMessage(job, msg::kStatusError);
        job.Report().AppendStatus(FileFaultLine(kNewClientName, error));
        ShowCannotCreateFile(job.Report(), error);
        return false;
    }
    AppendMessage(job, msg::kStatusOk);
    job.Report().HandOver(app::HandOver::StartDownloadedClient);
    return true;
}

}  // namespace zem::update
