#include "update/update_session.h"

#include <optional>
#include <string>
#include <string_view>

#include "account/registration_flow.h"
#include "app/exit_codes.h"
#include "app/run_notes.h"
#include "net/http_session.h"
#include "net/proxy_discovery.h"
#include "net/service_interface.h"
#include "update/card_files/session_messages.h"
#include "update/card_files/stage_and_install.h"
#include "update/catalog/catalog_check.h"
#include "update/file_list_run.h"
#include "update/list/answer_copy.h"
#include "update/list/file_list.h"
#include "update/self_update/download.h"

namespace zem::update {
namespace {

// The two sessions of one update; the client session only fetches a new client.
struct Sessions {
    net::HttpSession update;
    net::HttpSession client;
};

// Serial and password form-encoded, so that neither can add or change a parameter.
std::string LoginParameters(const app::WorkerJob& job) {
    std::string body = "serial=" + net::FormEncode(job.serial);
    body += "&pwd=" + net::FormEncode(job.password);
    if (job.notify) body += "&notify=1";
    if (job.batch) body += "&batch=1";
    body += "&clientversion=";
    body += net::kClientVersion;
    return body;
}

void PrepareWindow(const app::WorkerJob& job) {
    const app::JobReport report = job.Report();
    report.ShowProgress(false);
    report.SetCounterUnit(MessageText(msg::kFilesUnit));
    report.SetCounter(0);
    report.RestartStatus(MessageText(msg::kConnecting));
    report.AppendStatus("");
}

// Answer 'U': the user has never registered. The form runs on the update session, so that it
// travels with the session's cookies.
void RegisterUser(const app::WorkerJob& job, net::HttpSession& session) {
    job.Report().ShowQueuedStatus();  // the lines so far are on the screen before the dialogs
    // Each step shows how it ended: kRegistrationIncomplete for refused consent, kCheckEmail,
    // kRegistrationNotSent or kRegistrationRequired for the form.
    if (!account::ObtainConsent()) return;
    account::RunRegistrationForm(session);
}

// Answer 'P': registered but not confirmed. Asks whether to register again; Yes goes on as 'U'.
void AskToRegisterAgain(const app::WorkerJob& job, net::HttpSession& session) {
    const unsigned question = platform::kMbYesNo | platform::kMbIconQuestion;
    if (job.Report().Ask(msg::kConfirmationPending, question) == platform::kIdYes) {
        RegisterUser(job, session);
    }
}

void UseDiscoveredProxy(Sessions& sessions) {
    std::string proxy;
    if (!net::DiscoverProxy(proxy)) return;
    sessions.update.SetProxy(proxy);
    sessions.client.SetProxy(proxy);
}

// True when the reply may be dispatched; otherwise the failure has been reported.
bool JudgeReply(const app::WorkerJob& job, int result, const net::HttpSession& session) {
    app::NoteRequest("update.php (login)", session, static_cast<net::TransferResult>(result));
    if (result != 0) {
        AppendMessage(job, msg::kStatusError);
        job.Report().Ask(app::CannotConnectMessage(result));
        return false;
    }
    if (session.ReplyLength() < 2) {
        AppendMessage(job, msg::kStatusError);
        job.Report().Ask(msg::kInvalidResponse);
        return false;
    }
    AppendMessage(job, msg::kStatusOk);
    return true;
}

unsigned Dispatch(app::WorkerJob& job, AnswerCopy answer, Sessions& sessions) {
    const std::string_view bytes = answer.Bytes();
    switch (bytes.front()) {
        case 'C':
            if (!bytes.starts_with(net::kClientUpdatePrefix)) {
                job.Report().Ask(msg::kInvalidResponse);
                return app::kExitUpdateFailed;
            }
            // The window verifies and starts it; a refused client fails the run there.
            return DownloadClient(job, std::move(answer), sessions.client,
                                  CheckCatalog(sessions.update, CurrentCatalogTrust()))
                       ? app::kExitDone
                       : app::kExitUpdateFailed;
        case 'I':
            job.Report().Ask(msg::kIncorrectLogin);
            return app::kExitLoginRefused;
        case 'L':
            return RunFileList(job, std::move(answer), sessions.update);
        case 'P':
        case 'U':
            // Registering needs the user at the forms; an unattended run only says so.
            if (app::Unattended()) {
                job.Report().Ask(msg::kRegistrationRequired);
            } else if (bytes.front() == 'P') {
                AskToRegisterAgain(job, sessions.update);
            } else {
                RegisterUser(job, sessions.update);
            }
            return app::kExitRegistrationNeeded;
        default:
            AppendMessage(job, msg::kStatusError);
            job.Report().Ask(msg::kInvalidResponse, platform::kMbIconWarning);
            return app::kExitUpdateFailed;
    }
}

}  // namespace

unsigned RunUpdate(app::WorkerJob& job) {
    if (job.serial.empty() || job.password.empty()) {
        job.Report().Ask(msg::kNeedCredentials);
        return app::kExitLoginRefused;
    }
    PrepareWindow(job);
    // Left by a session that was cut short.
    RemoveStagingFile();
    RemoveClientStagingFile();
    Sessions sessions;
    // The user's Cancel ends whatever request is in flight, the login's too.
    sessions.update.SetCancelFlag(job.cancel);
    sessions.client.SetCancelFlag(job.cancel);
    UseDiscoveredProxy(sessions);
    sessions.update.AddParam(LoginParameters(job));
    sessions.update.SetUrl(net::ServiceUrl(net::kUpdatePath));
    // The longest answer is the longest file list.
    sessions.update.SetReplyLimit(static_cast<std::int64_t>(kFileListMaximumBytes));
    const int result = sessions.update.Perform();
    if (!JudgeReply(job, result, sessions.update)) return app::kExitUpdateFailed;
    std::optional<AnswerCopy> answer = AnswerCopy::Of(sessions.update.Reply());
    sessions.update.ClearReply();  // a long list is not held twice for the whole run
    if (!answer) {
        job.Report().Ask(msg::kMemoryError);
        return app::kExitUpdateFailed;
    }
    return Dispatch(job, std::move(*answer), sessions);
}

}  // namespace zem::update
