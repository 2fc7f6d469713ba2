#include "net/service_interface.h"

#include "platform/system.h"
#include "zem_build_settings.h"

namespace zem::net {
namespace {

std::string BaseFrom(const char* variable, const char* builtIn) {
    std::string base = platform::EnvironmentValue(variable);
    if (base.empty()) base = builtIn;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

bool IsAsciiAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string ServiceBaseUrl() {
    return BaseFrom("ZEM_SERVICE_URL", ZEM_SERVICE_BASE_URL);
}

std::string SiteBaseUrl() {
    return BaseFrom("ZEM_SITE_URL", ZEM_SITE_BASE_URL);
}

std::string ServiceUrl(std::string_view path) {
    return ServiceBaseUrl() + std::string(path);
}

std::string FormEncode(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(utf8.size() * 3);
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (IsAsciiAlphanumeric(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace zem::net
