// Fixtures of the account tests: environment variables set for one test and put back after
// it, and a test whose service, web site (its sessions' settings) and private temporary folder
// are its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/support/session_settings.h"
#include "tests/support/test_server.h"
#include "zem_build_settings.h"

namespace zem::test {

// The service and the web site are `server_`; the private temporary folder is a fresh
// folder of the user's own in the sandbox; no proxy is configured.
class AccountTest : public ::testing::Test {
  protected:
    AccountTest() {
        runtime_ = card_.Root() / "runtime";
        std::filesystem::create_directory(runtime_);
        private_ = UsePrivateTempIn(env_, runtime_);
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env_.Unset(name);
    }

    // Where the policy copy lands.
    std::filesystem::path PolicyDir() const {
        return private_ / ("ORVANTEK_ZEM_" ZEM_PROGRAM_VERSION);
    }

    CardSandbox card_;
    TestServer server_;
    net::SessionSettings sessions_ = SessionsAt(server_.BaseUrl());
    ScopedEnvironment env_;
    std::filesystem::path runtime_;
    std::filesystem::path private_;  // what the platform reports as the private folder
};

}  // namespace zem::test
