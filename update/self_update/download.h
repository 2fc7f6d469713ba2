// A new client named by the answer "Client Update: http://...": downloaded to "new_zem.exe"
// in the working directory, after which the window is asked to verify and start it.
// Update worker thread.
#pragma once

#include <cstdint>

#include "app/worker_job.h"
#include "update/catalog/catalog_check.h"
#include "update/list/answer_copy.h"
#include "update/list/program_files.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

// The download waits in kClientStagingPath until it is whole, so that "new_zem.exe" is never
// half a program.
// Longest client accepted.
inline constexpr std::int64_t kClientReplyLimit = 256ll << 20;
// Where the URL starts in the answer: after "Client Update: ".
inline constexpr std::size_t kClientUrlOffset = 15;

// Removes the client's staging file if there is one. A failure is ignored.
void RemoveClientStagingFile();

// Progress of the client download: kilobytes to the counter (app::PostKilobyteProgress).
// Always 0.
int OnClientProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow, std::int64_t uploadTotal, std::int64_t uploadNow);

// `answer` begins with "Client Update: http://"; `session` is the session's client session.
// A refused manifest downloads nothing; one in force must name the downloaded client. False
// when the client could not be received or was refused (the failure has been shown).
bool DownloadClient(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session,
                    const CatalogStanding& catalog);

}  // namespace zem::update
