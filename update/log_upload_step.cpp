#include "update/log_upload_step.h"

#include "net/http_session.h"

namespace zem::update {

// LOG UPLOAD SEAM: the log upload is not in the program yet; the card's logs stay where they
// are until it is wired in here.
void UploadCardLogs(const app::WorkerJob&, net::HttpSession& session) {
    net::UploadSession = &session;
}

}  // namespace zem::update
