// The application: reads the switches, runs the main window modally, and ends with it.
#pragma once

#include <string>
#include <vector>

#include "app/main_window_jobs.h"
#include "app/run_settings.h"

namespace zem::app {

class CPlovikApp {
  public:
    // `settings` name the run log, the service it names and the status dump.
    explicit CPlovikApp(MainWindowJobs jobs, RunSettings settings = {});

    // Window thread. `arguments` are those after the program name. Returns false in every
    // case: no message loop runs after the main window has closed.
    bool InitInstance(const std::vector<std::string>& arguments);

    // After InitInstance: the process exit code (app/exit_codes.h). Only a batch run ends
    // with another code than kExitDone.
    int ExitCode() const { return exitCode_; }

  private:
    MainWindowJobs jobs_;
    RunSettings settings_;
    int exitCode_ = 0;
};

}  // namespace zem::app
