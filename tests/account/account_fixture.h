// Fixtures of the account tests: environment variables set for one test and put back after
// it, and a test whose service, web site and private temporary folder are its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"

namespace zem::test {

// Sets or clears variables; the destructor restores what was there before.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

  private:
    void Save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The service and the web site are `server_`; the private temporary folder is a fresh
// folder of mode 0700 in the sandbox; no proxy is configured.
class AccountTest : public ::testing::Test {
  protected:
    AccountTest() {
        runtime_ = card_.Root() / "runtime";
        std::filesystem::create_directory(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        env_.Set("XDG_RUNTIME_DIR", runtime_.string());
        env_.Set("ZEM_SERVICE_URL", server_.BaseUrl());
        env_.Set("ZEM_SITE_URL", server_.BaseUrl());
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env_.Unset(name);
    }

    // Where the policy copy lands.
    std::filesystem::path PolicyDir() const { return runtime_ / "ORVANTEK_ZEM_3.4.0"; }

    CardSandbox card_;
    TestServer server_;
    ScopedEnvironment env_;
    std::filesystem::path runtime_;
};

}  // namespace zem::test
