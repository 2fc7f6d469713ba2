#include "service/http/request_log.h"

#include <cstdio>
#include <ctime>

namespace zem::service {

namespace {

void AppendPrintable(std::string& line, std::string_view text) {
    if (text.empty()) text = "-";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && c != '%') {
            line += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            line += escaped;
        }
    }
}

}  // namespace

std::string RequestLogLine(std::string_view peer, std::string_view method, std::string_view path,
                           int status, std::size_t bytes) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    std::string line = stamp;
    for (std::string_view field : {peer, method, path}) {
        line += ' ';
        AppendPrintable(line, field);
    }
    line += " " + std::to_string(status) + " " + std::to_string(bytes);
    return line;
}

}  // namespace zem::service
