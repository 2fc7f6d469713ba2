// The end of a batch run. Window thread.
#pragma once

namespace zem::app {
class CPlovikDlg;
}

namespace zem::update {

// Pause before the program closes after a session.
inline constexpr unsigned kRestartPauseMs = 200;

// WM_RESTART_CLIENT with wParam 0: after the pause the main window ends and the program with
// it; nothing is started.
void EndBatchRun(app::CPlovikDlg& window);

}  // namespace zem::update
