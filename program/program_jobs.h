// The program's jobs: the one place where the real work is wired into the main window.
#pragma once

#include "app/main_window_jobs.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs();

}  // namespace zem::program
