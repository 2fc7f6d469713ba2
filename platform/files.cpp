// The operations of platform/files.h that need no system call of their own: they run over the
// neutral File, so every read and write error (and every fault a test injects) counts the same
// on every OS.
#include "platform/files.h"

#include <cstdint>

namespace zem::platform {

bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) {
    const std::string src = NativePath(from), dst = NativePath(to);
    if (detail::InjectedFailure(FileOp::Copy, src)) return false;
    auto in = File::Open(src, File::Mode::Read);
    const auto mode = failIfExists ? File::Mode::CreateNew : File::Mode::WriteTruncate;
    auto out = in ? File::Open(dst, mode) : nullptr;
    if (!out) return false;
    char buffer[64 * 1024];
    for (;;) {
        const std::int64_t n = in->Read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (!out->Write(buffer, static_cast<std::size_t>(n))) return false;
    }
    return out->Close();
}

}  // namespace zem::platform
