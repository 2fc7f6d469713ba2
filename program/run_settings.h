// The run's settings, made once by the composition: the build settings, and for tests, benches
// and the demo the environment's ZEM_SERVICE_URL, ZEM_SITE_URL and ZEM_TRANSFERS over them,
// with the places of the run's record (ZEM_RUN_LOG, ZEM_STATUS_DUMP).
#pragma once

#include "app/run_settings.h"

namespace zem::program {

// The build settings alone, as a test starts from them: no run log, no status dump.
app::RunSettings BuiltRunSettings();
// The build settings with the environment's over them: what zem.exe runs with.
app::RunSettings ReadRunSettings();

}  // namespace zem::program
