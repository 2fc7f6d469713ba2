// The application: reads the switches, runs the main window modally, and ends with it.
#pragma once

#include <string>
#include <vector>

#include "app/main_window_jobs.h"

namespace zem::app {

class CPlovikApp {
  public:
    explicit CPlovikApp(MainWindowJobs jobs);

    // Window thread. `arguments` are those after the program name. Returns false in every
    // case: no message loop runs after the main window has closed.
    bool InitInstance(const std::vector<std::string>& arguments);

  private:
    MainWindowJobs jobs_;
};

}  // namespace zem::app
