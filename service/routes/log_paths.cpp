#include "service/routes/log_paths.h"

#include "service/common/text_codec.h"

namespace zem::service {

bool IsSafeLogName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // ':' is refused too: on the tool's side it would name a drive.
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return IsValidUtf8(name);
}

bool IsSafeLogDir(std::string_view dir) {
    if (dir.empty()) return true;
    if (dir.size() > 1024) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = dir.find('/', start);
        std::string_view segment =
            dir.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsSafeLogName(segment)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace zem::service
