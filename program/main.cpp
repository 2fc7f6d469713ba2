// zem.exe: the application on the platform's UI.
#include <cstdio>
#include <cstdlib>

#include "app/plovik_app.h"
#include "net/crypto_start.h"
#include "platform/application.h"
#include "platform/trace.h"
#include "program/program_jobs.h"
#include "program/run_settings.h"

int main(int argc, char** argv) {
    zem::platform::TracePhase("main");
    // Before anything that digests, checks a signature or transfers.
    zem::net::StartCryptoWithoutConfiguration();
    // Read once: every job of the run is given the same.
    const zem::app::RunSettings settings = zem::program::ReadRunSettings();
    zem::app::CPlovikApp app(zem::program::ProgramJobs(settings), settings);
    const int uiCode = zem::platform::RunApplication(
        argc, argv,
        [&app](const std::vector<std::string>& arguments) { app.InitInstance(arguments); });
    const int code = uiCode != 0 ? uiCode : app.ExitCode();
    // The process ends with the window, even while a worker still runs: no static object is
    // torn down under it.
    zem::platform::TraceEnd();
    std::fflush(nullptr);
    std::_Exit(code);
}
