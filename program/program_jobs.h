// The program's jobs: the one place where the real work is wired into the main window, each
// job given the run's settings.
#pragma once

#include "app/main_window_jobs.h"
#include "app/run_settings.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs(const app::RunSettings& settings);

}  // namespace zem::program
