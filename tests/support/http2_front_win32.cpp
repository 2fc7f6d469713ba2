// Under Wine the front is a host program: started through the host's shell, which Wine runs
// without a process handle, so the shell waits for a stop file beside the front's files and
// then ends it (and ends it by itself after a while, should the test die first).
#include <windows.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/http2_front.h"

namespace zem::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kShell[] = L"Z:\\bin\\sh";

std::string Quoted(const std::string& word) {
    return "'" + word + "'";
}

}  // namespace

std::filesystem::path Http2Front::MakeFolder(std::string& hostFolder) {
    static int made = 0;
    const std::string name =
        "zem-h2-front-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++made);
    hostFolder = "/tmp/" + name;
    const std::filesystem::path folder = std::filesystem::path(L"Z:\\tmp") / name;
    std::filesystem::create_directories(folder);
    return folder;
}

void Http2Front::Launch(std::vector<std::string> words) {
    std::string command = "/usr/sbin/nghttpx";
    for (const std::string& word : words) command += " " + Quoted(word);
    const std::string stop = Quoted(hostFolder_ + "/stop");
    const std::string script = command + " 2>" + Quoted(hostFolder_ + "/start.log") +
                               " & p=$!; exec 2>/dev/null; n=0; while [ ! -e " + stop +
                               " ] && [ $n -lt 6000 ]; do sleep 0.1; n=$((n+1)); done; kill $p;"
                               " wait $p; : >" +
                               Quoted(hostFolder_ + "/stopped");
    std::wstring line = std::wstring(kShell) + L" -c \"";
    line += std::filesystem::path(script).wstring();
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(kShell, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &child)) {
        throw std::runtime_error("HTTP/2 front: the host's shell cannot be started");
    }
    if (child.hThread) ::CloseHandle(child.hThread);
    if (child.hProcess) ::CloseHandle(child.hProcess);
    pid_ = 1;
}

void Http2Front::Stop() {
    if (pid_ == 0) return;
    std::ofstream(folder_ / "stop").put('\n');
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(folder_ / "stopped") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    pid_ = 0;
}

}  // namespace zem::test
