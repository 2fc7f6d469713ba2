// "Change user info" (the main window's IDC_CHANGE_USER_INFO): consent, a login with the window's
// credentials and, when the service knows them, the registration form again. Runs entirely
// on the window thread, transfers and dialogs included; the window does not react meanwhile.
#pragma once

namespace zem::app {
class MainWindow;
}

namespace zem::net {
struct SessionSettings;
}

namespace zem::account {

// Window thread. Reports everything in message boxes; leaves the status box reading
// "Connecting to server..." and the progress controls hidden once it got that far. Its sessions
// are made with `settings`.
void OnChangeUserInfo(app::MainWindow& window, const net::SessionSettings& settings);

}  // namespace zem::account
