// The run's settings as the composition reads them: the build's, and the environment's over them.
#include "program/run_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/system.h"
#include "tests/support/environment.h"
#include "update/card_files/transfer_setting.h"
#include "update/list/program_files.h"
#include "zem_build_settings.h"

namespace zem::program {
namespace {

class RunSettingsTest : public ::testing::Test {
  protected:
    RunSettingsTest() {
        for (const char* name :
             {"ZEM_SERVICE_URL", "ZEM_SITE_URL", "ZEM_TRANSFERS", "ZEM_RUN_LOG", "ZEM_STATUS_DUMP"})
            env_.Unset(name);
    }

    zem::test::ScopedEnvironment env_;
};

TEST_F(RunSettingsTest, EnvironmentOverridesTheBuildSettings) {
    const app::RunSettings built = ReadRunSettings();
    EXPECT_EQ(net::HttpSession(built.sessions).ServiceUrl(net::kUpdatePath),
              std::string(ZEM_SERVICE_BASE_URL) + "/script/update.php");
    EXPECT_EQ(built.sessions.siteBaseUrl, ZEM_SITE_BASE_URL);
    EXPECT_EQ(built.updatePublicKeyHex, ZEM_UPDATE_PUBLIC_KEY);

    env_.Set("ZEM_SERVICE_URL", "http://127.0.0.1:9000/");
    env_.Set("ZEM_SITE_URL", "http://127.0.0.1:9001");
    const app::RunSettings chosen = ReadRunSettings();
    EXPECT_EQ(net::HttpSession(chosen.sessions).ServiceUrl(net::kGetPath),
              "http://127.0.0.1:9000/script/get.php");
    EXPECT_EQ(chosen.sessions.siteBaseUrl, "http://127.0.0.1:9001");
    // The build's alone, whatever the environment says.
    EXPECT_EQ(BuiltRunSettings().sessions.serviceBaseUrl, built.sessions.serviceBaseUrl);
}

TEST_F(RunSettingsTest, TheRunsRecordGoesWhereTheEnvironmentNamesIt) {
    EXPECT_EQ(ReadRunSettings().runLogPath, platform::ProgramStateFile("run.log"));
    EXPECT_EQ(ReadRunSettings().statusDumpPath, "");
    env_.Set("ZEM_RUN_LOG", "/tmp/a/run.log");
    env_.Set("ZEM_STATUS_DUMP", "/tmp/a/status.txt");
    EXPECT_EQ(ReadRunSettings().runLogPath, "/tmp/a/run.log");
    EXPECT_EQ(ReadRunSettings().statusDumpPath, "/tmp/a/status.txt");
    EXPECT_EQ(BuiltRunSettings().runLogPath, "");
    EXPECT_EQ(BuiltRunSettings().statusDumpPath, "");
}

TEST_F(RunSettingsTest, TransfersComeFromTheEnvironmentWithinTheirBounds) {
    const unsigned connections = ZEM_PARALLEL_TRANSFERS;
    const unsigned streams = ZEM_HTTP2_STREAMS;
    struct Case {
        const char* transfers;
        unsigned connections;
        unsigned streams;
    };
    const Case cases[] = {
        {"", connections, streams},
        {"1", 1, 1},
        {"8", 8, 8},
        {"128", update::kMaxConnections, 128},
        {"200", connections, 200},  // beyond the connections' bound, within the streams'
        {"256", connections, update::kMaxTransfers},
        {"257", connections, streams},
        {"0", connections, streams},
        {"08x", connections, streams},
        {"-1", connections, streams},
        {"0001", connections, streams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transfers);
        env_.Set("ZEM_TRANSFERS", c.transfers);
        const app::RunSettings settings = ReadRunSettings();
        EXPECT_EQ(settings.connections, c.connections);
        EXPECT_EQ(settings.streams, c.streams);
    }
}

}  // namespace
}  // namespace zem::program
