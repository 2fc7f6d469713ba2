// What the jobs of the main window's own thread use of it: its inputs, its controls by id,
// its status box and its end. The other folders reach the window only through this.
// Window thread only.
#pragma once

#include <string>

#include "app/worker_job.h"

namespace zem::app {

class MainWindow {
  public:
    virtual ~MainWindow() = default;

    // Reads the controls and gives their values as a worker would get them.
    virtual WorkerJob ReadInputs() = 0;
    // What the window thread's jobs tell the user goes this way, as a worker's does.
    virtual JobReport Report() = 0;
    virtual void ShowControl(int controlId, bool show) = 0;
    // Replaces the status box's text.
    virtual void ShowStatus(const std::string& text) = 0;
    // Ends the window; its modal run returns `result`, or kExitUpdateFailed in place of
    // kExitDone after NoteRunFailed.
    virtual void Close(int result) = 0;
    // A step of the run failed on the window thread: the run must not end as a success.
    virtual void NoteRunFailed() = 0;
};

}  // namespace zem::app
