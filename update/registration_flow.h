// Registration asked for by the update service: consent to the privacy policy, then the
// registration form, on the update session so that the form travels with its cookies.
// Update worker thread (the dialogs run modally from it).
#pragma once

#include "app/worker_job.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

// Answer 'U': the user has never registered.
void RegisterUser(const app::WorkerJob& job, net::HttpSession& session);

// Answer 'P': registered but not confirmed. Asks whether to register again; Yes goes on as 'U'.
void AskToRegisterAgain(const app::WorkerJob& job, net::HttpSession& session);

}  // namespace zem::update
