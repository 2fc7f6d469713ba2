#include "app/status_dump.h"

#include "platform/files.h"

namespace zem::app {

bool DumpStatusText(const std::string& path, const std::string& statusText) {
    if (path.empty()) return true;
    auto file = platform::File::Open(path, platform::File::Mode::WriteTruncate);
    if (!file) return false;
    bool written = file->Write(statusText.data(), statusText.size());
    return file->Close() && written;
}

}  // namespace zem::app
