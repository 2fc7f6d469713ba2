// Fixtures for the service tests: a temporary folder, running zem-service (the real program)
// and its admin commands, and a catalog folder built file by file. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/service/http_client.h"

namespace zem::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs zem-service with `args` to its end; `input` goes to its standard input.
ProcessResult RunService(const std::vector<std::string>& args, const std::string& input = {});

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// zem-service serving on a port of its choosing, read from its first line of output.
class ServiceProcess {
  public:
    // Starts it; Port() is 0 when it did not come up (its standard error says why).
    explicit ServiceProcess(const std::vector<std::string>& args,
                            const std::filesystem::path& logFile);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& FirstLine() const { return firstLine_; }
    void Signal(int signal) const;
    // Sends SIGTERM and returns the exit code (-1 when it had to be killed).
    int Stop();
    // The service's peak resident memory in KiB (VmHWM), -1 when unknown.
    long PeakMemoryKiB() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

// A test with its own catalog and data folders and helpers to fill them.
class ServiceTest : public ::testing::Test {
  protected:
    std::filesystem::path Catalog() const { return temp_.Path() / "catalog"; }
    std::filesystem::path Data() const { return temp_.Path() / "data"; }
    std::filesystem::path LogFile() const { return temp_.Path() / "service.log"; }

    // A card file; `cardName` uses backslashes as on the card.
    void AddCardFile(const std::string& cardName, const std::string& bytes);
    void AddAccount(const std::string& serial, const std::string& password, bool registered);
    // Starts the service on the catalog and data folders (fails the test when it cannot).
    void StartService(const std::vector<std::string>& extraArgs = {});
    ServiceProcess& Service() { return *service_; }
    std::unique_ptr<HttpClient> NewClient() const;
    // An update request; `client` keeps the session cookie it sets.
    HttpReply Login(HttpClient& client, const std::string& serial, const std::string& password,
                    const std::string& clientVersion = "340");

    TempDir temp_;
    std::unique_ptr<ServiceProcess> service_;
};

}  // namespace zem::test
