// The catalog manifest as the service (or whoever is on the path) may send it: any bytes. The
// reader never accepts what the build's key did not sign, a manifest it accepts keeps its files
// sorted, each name once, and every time it reads back is written back the same.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "update/signed_formats/catalog_manifest.h"
#include "zem_build_settings.h"

namespace {

using namespace zem::update;

void CheckTimes(std::string_view text) {
    // Every 20-byte window that reads as a time is the one spelling of that time.
    for (std::size_t at = 0; at + 20 <= text.size() && at < 64; ++at) {
        const std::string_view piece = text.substr(at, 20);
        if (auto seconds = ParseManifestTime(piece)) {
            if (FormatManifestTime(*seconds) != piece) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ManifestReading reading = ReadManifest(text, ZEM_UPDATE_PUBLIC_KEY);
    if (reading.manifest) {
        const auto& files = reading.manifest->files;
        for (std::size_t i = 1; i < files.size(); ++i) {
            if (!(files[i - 1].name < files[i].name)) std::abort();
        }
        auto body = ManifestBody(*reading.manifest);
        if (!body || !text.starts_with(*body)) std::abort();
    } else if (reading.fault == ManifestFault::None) {
        std::abort();
    }
    CheckTimes(text);
    return 0;
}
