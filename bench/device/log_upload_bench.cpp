// Uploads a log folder through UploadLogDirectory, as the update engine does, to the service
// that ZEM_SERVICE_URL names. Fails unless every file went up and the folder is gone.
// Usage: device_log_upload_bench FOLDER
#include <cstdio>

#include "device/log_upload.h"
#include "net/http_session.h"
#include "platform/files.h"
#include "program/run_settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    zem::net::HttpSession session(zem::program::ReadRunSettings().sessions);
    zem::net::UploadSession = &session;
    zem::device::UploadFailed = false;
    zem::device::UploadLogDirectory(argv[1], "*.*");
    if (zem::device::UploadFailed || zem::platform::PathExists(argv[1])) {
        std::fprintf(stderr, "log upload incomplete\n");
        return 1;
    }
    return 0;
}
