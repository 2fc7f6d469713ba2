#include "program/run_settings.h"

#include <string>

#include "app/run_log.h"
#include "app/status_dump.h"
#include "platform/system.h"
#include "update/card_files/transfer_setting.h"
#include "update/catalog/catalog_check.h"
#include "update/list/program_files.h"
#include "zem_build_settings.h"

namespace zem::program {
namespace {

// What the environment may set over the build's figures; empty: the build's.
struct Overrides {
    std::string serviceUrl;
    std::string siteUrl;
    std::string transfers;
};

// Without a trailing "/", so that a path can follow.
std::string BaseUrl(const std::string& chosen, const char* built) {
    std::string base = chosen.empty() ? std::string(built) : chosen;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

app::RunSettings MakeSettings(const Overrides& overrides) {
    app::RunSettings settings;
    settings.sessions.serviceBaseUrl = BaseUrl(overrides.serviceUrl, ZEM_SERVICE_BASE_URL);
    settings.sessions.siteBaseUrl = BaseUrl(overrides.siteUrl, ZEM_SITE_BASE_URL);
    settings.updatePublicKeyHex = ZEM_UPDATE_PUBLIC_KEY;
    // CMake admits only the three names.
    settings.catalogPolicy =
        update::ParseCatalogPolicy(ZEM_CATALOG_POLICY).value_or(app::CatalogPolicy::Required);
    settings.connections = update::ChooseTransfers(overrides.transfers, ZEM_PARALLEL_TRANSFERS,
                                                   update::kMaxConnections);
    settings.streams =
        update::ChooseTransfers(overrides.transfers, ZEM_HTTP2_STREAMS, update::kMaxTransfers);
    return settings;
}

}  // namespace

app::RunSettings BuiltRunSettings() {
    return MakeSettings({});
}

app::RunSettings ReadRunSettings() {
    app::RunSettings settings =
        MakeSettings({.serviceUrl = platform::EnvironmentValue("ZEM_SERVICE_URL"),
                      .siteUrl = platform::EnvironmentValue("ZEM_SITE_URL"),
                      .transfers = platform::EnvironmentValue("ZEM_TRANSFERS")});
    settings.runLogPath = app::RunLogPath(platform::EnvironmentValue(app::kRunLogVariable));
    settings.statusDumpPath = platform::EnvironmentValue(app::kStatusDumpVariable);
    return settings;
}

}  // namespace zem::program
