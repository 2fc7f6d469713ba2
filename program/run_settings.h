// The run's settings, made once by the composition: the build settings, and for tests, benches
// and the demo the environment's ZEM_SERVICE_URL, ZEM_SITE_URL and ZEM_TRANSFERS over them.
#pragma once

#include "app/run_settings.h"

namespace zem::program {

// The build settings alone, as a test starts from them.
app::RunSettings BuiltRunSettings();
// The build settings with the environment's over them: what zem.exe runs with.
app::RunSettings ReadRunSettings();

}  // namespace zem::program
