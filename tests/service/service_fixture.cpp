#include "tests/service/service_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zem::test {

namespace fs = std::filesystem;

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> WithProgram(const std::vector<std::string>& args) {
    std::vector<std::string> all{ZEM_SERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

void DrainInto(int fd, std::string& out) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
}

bool WaitForExit(pid_t pid, int& status, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zem-service-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

ProcessResult RunService(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    std::vector<std::string> all = WithProgram(args);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        std::vector<char*> argv = Argv(all);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
        // the program may not read it; its answer tells
    }
    ::close(in[1]);
    ProcessResult result;
    std::thread errReader([&] { DrainInto(err[0], result.err); });
    DrainInto(out[0], result.out);
    errReader.join();
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const fs::path& logFile) {
    int out[2];
    if (::pipe(out)) return;
    std::vector<std::string> all = WithProgram(args);
    pid_ = ::fork();
    if (pid_ == 0) {
        int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out[1], 1);
        ::dup2(log, 2);
        ::close(out[0]);
        ::close(out[1]);
        ::close(log);
        std::vector<char*> argv = Argv(all);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line, read byte by byte within a bounded time.
    pollfd waiter{out[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline && c != '\n') {
        if (::poll(&waiter, 1, 100) <= 0) continue;
        if (::read(out[0], &c, 1) != 1) break;
        if (c != '\n') firstLine_.push_back(c);
    }
    ::close(out[0]);
    std::string prefix = "listening on http://127.0.0.1:";
    if (firstLine_.rfind(prefix, 0) == 0) port_ = std::atoi(firstLine_.c_str() + prefix.size());
}

ServiceProcess::~ServiceProcess() {
    Stop();
}

void ServiceProcess::Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ServiceProcess::Stop() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::kill(pid_, SIGTERM);
    if (!WaitForExit(pid_, status, std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long ServiceProcess::PeakMemoryKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

void ServiceTest::AddCardFile(const std::string& cardName, const std::string& bytes) {
    std::string native = cardName;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    WriteFile(Catalog() / "card" / native, bytes);
}

void ServiceTest::AddAccount(const std::string& serial, const std::string& password,
                             bool registered) {
    std::vector<std::string> args{"account", "add", "--data", Data().string(), serial, password};
    if (registered) args.push_back("--registered");
    ProcessResult result = RunService(args);
    ASSERT_EQ(0, result.exitCode) << result.err;
}

void ServiceTest::StartService(const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args{"--catalog",     Catalog().string(), "--data",
                                  Data().string(), "--listen",         "127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    fs::create_directories(Catalog() / "card");
    service_ = std::make_unique<ServiceProcess>(args, LogFile());
    ASSERT_NE(0, service_->Port()) << service_->FirstLine() << ReadFile(LogFile());
}

std::unique_ptr<HttpClient> ServiceTest::NewClient() const {
    return std::make_unique<HttpClient>(service_->BaseUrl());
}

HttpReply ServiceTest::Login(HttpClient& client, const std::string& serial,
                             const std::string& password, const std::string& clientVersion) {
    return client.Post("/script/update.php",
                       "serial=" + serial + "&pwd=" + password + "&clientversion=" + clientVersion);
}

}  // namespace zem::test
