// Simulated tools against a running zem-service: each logs in (update.php), checks the file
// list, then fetches files by index (get.php), all tools at once. Every request has a time
// limit and the whole run a deadline. Prints requests per second, latency percentiles and
// the number of failed requests with their causes; exits 1 when any failed. With ACK_FILE each
// tool then uploads
// a log (logsetdir.php + logupload.php) and the serials whose upload was answered 200 are
// written there, one a line.
//
// service_load URL TOOLS FILES SERIAL_PREFIX PASSWORD [DEADLINE_SECONDS] [ACK_FILE]
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string url;
    int tools = 0;
    int files = 0;
    std::string serialPrefix;
    std::string password;
    Clock::time_point deadline;
    bool upload = false;
};

struct ToolResult {
    std::vector<double> loginMs;
    std::vector<double> fileMs;
    std::vector<double> uploadMs;
    bool uploaded = false;
    bool failedTool = false;
    std::vector<double> latenciesMs;  // every request
    std::vector<std::string> causes;  // one per failed request
    int failures = 0;
    int notRun = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Why a request failed: the script, then the transfer's error or the answer's status.
std::string Cause(const std::string& url, CURLcode code, long status) {
    std::string script = url.substr(url.rfind('/') + 1);
    if (code != CURLE_OK) return script + ": " + curl_easy_strerror(code);
    return script + ": HTTP " + std::to_string(status);
}

// One POST; false when the transfer failed or the status was not 200.
bool Post(CURL* curl, const std::string& url, const std::string& body, std::string& reply,
          ToolResult& result) {
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    Clock::time_point start = Clock::now();
    CURLcode code = curl_easy_perform(curl);
    result.latenciesMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && status == 200) return true;
    result.causes.push_back(Cause(url, code, status));
    return false;
}

std::vector<uint32_t> ListSizes(const std::string& list) {
    std::vector<uint32_t> sizes;
    if (list.size() < 4 || list[0] != 'L') return sizes;
    size_t count = (static_cast<uint8_t>(list[2]) << 8) | static_cast<uint8_t>(list[3]);
    if (list.size() != 4 + count * 284) return sizes;
    for (size_t i = 0; i < count; ++i) {
        const auto* size = reinterpret_cast<const uint8_t*>(list.data() + 4 + i * 284 + 248);
        sizes.push_back((uint32_t(size[0]) << 24) | (size[1] << 16) | (size[2] << 8) | size[3]);
    }
    return sizes;
}

// The log folder, then one log of 4 KiB in it.
void Upload(CURL* curl, const Settings& settings, const std::string& serial, std::string& reply,
            ToolResult& result) {
    if (!Post(curl, settings.url + "/script/logsetdir.php", "dir=load", reply, result)) {
        result.failures += 1;
        return;
    }
    std::string contents = "log of " + serial + "\n" + std::string(4096, 'l');
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* file = curl_mime_addpart(mime);
    curl_mime_name(file, "file");
    curl_mime_filename(file, "tool.log");
    curl_mime_data(file, contents.data(), contents.size());
    curl_mimepart* name = curl_mime_addpart(mime);
    curl_mime_name(name, "name");
    curl_mime_data(name, "tool.log", CURL_ZERO_TERMINATED);
    curl_easy_setopt(curl, CURLOPT_URL, (settings.url + "/script/logupload.php").c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    reply.clear();
    Clock::time_point start = Clock::now();
    CURLcode code = curl_easy_perform(curl);
    result.uploadMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    result.latenciesMs.push_back(result.uploadMs.back());
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(mime);
    result.uploaded = code == CURLE_OK && status == 200;
    if (!result.uploaded) {
        result.failures += 1;
        result.causes.push_back(Cause("/logupload.php", code, status));
    }
}

void RunTool(const Settings& settings, int tool, std::atomic<bool>& go, ToolResult& result) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Each tool from its own loopback address, as tools in the field come from their own.
    std::string source =
        "host!127.1." + std::to_string(tool / 250) + "." + std::to_string(tool % 250 + 1);
    curl_easy_setopt(curl, CURLOPT_INTERFACE, source.c_str());
    while (!go.load()) std::this_thread::yield();

    std::string reply;
    std::string serial = settings.serialPrefix + std::to_string(tool);
    bool ok = Post(curl, settings.url + "/script/update.php",
                   "serial=" + serial + "&pwd=" + settings.password + "&clientversion=340", reply,
                   result);
    result.loginMs.push_back(result.latenciesMs.back());
    std::vector<uint32_t> sizes = ok ? ListSizes(reply) : std::vector<uint32_t>();
    if (sizes.empty()) {
        if (ok) result.causes.push_back("update.php: not a file list");
        result.failures += 1;
        result.notRun += settings.files;
    }
    for (int i = 0; !sizes.empty() && i < settings.files; ++i) {
        if (Clock::now() > settings.deadline) {
            result.notRun += settings.files - i;
            break;
        }
        size_t index = static_cast<size_t>(i) % sizes.size();
        bool got = Post(curl, settings.url + "/script/get.php", "f=" + std::to_string(index), reply,
                        result);
        result.fileMs.push_back(result.latenciesMs.back());
        if (!got || reply.size() != sizes[index] + 2 || reply.compare(0, 2, "BF") != 0) {
            if (got) result.causes.push_back("get.php: answer cut short or not the file");
            result.failures += 1;
        }
    }
    if (settings.upload && !sizes.empty()) Upload(curl, settings, serial, reply, result);
    result.failedTool = result.failures > 0;
    curl_easy_cleanup(curl);
}

double Percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    size_t at = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: service_load URL TOOLS FILES SERIAL_PREFIX PASSWORD [DEADLINE] "
                     "[ACK_FILE]\n");
        return 2;
    }
    Settings settings{argv[1], std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5], {}};
    int deadlineSeconds = argc > 6 ? std::atoi(argv[6]) : 120;
    const char* ackFile = argc > 7 ? argv[7] : nullptr;
    settings.upload = ackFile != nullptr;
    curl_global_init(CURL_GLOBAL_ALL);

    std::vector<ToolResult> results(static_cast<size_t>(settings.tools));
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int tool = 0; tool < settings.tools; ++tool) {
        threads.emplace_back(RunTool, std::cref(settings), tool, std::ref(go),
                             std::ref(results[static_cast<size_t>(tool)]));
    }
    Clock::time_point start = Clock::now();
    settings.deadline = start + std::chrono::seconds(deadlineSeconds);
    go = true;
    for (std::thread& thread : threads) thread.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> latencies, logins, files, uploads;
    int failures = 0, notRun = 0, failedTools = 0, acknowledged = 0;
    FILE* acks = ackFile ? std::fopen(ackFile, "w") : nullptr;
    std::map<std::string, int> causes;
    for (ToolResult& result : results) {
        for (const std::string& cause : result.causes) ++causes[cause];
        latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        logins.insert(logins.end(), result.loginMs.begin(), result.loginMs.end());
        files.insert(files.end(), result.fileMs.begin(), result.fileMs.end());
        uploads.insert(uploads.end(), result.uploadMs.begin(), result.uploadMs.end());
        failures += result.failures;
        notRun += result.notRun;
        failedTools += result.failedTool ? 1 : 0;
        if (result.uploaded && acks) {
            std::fprintf(acks, "%s%zu\n", settings.serialPrefix.c_str(),
                         static_cast<size_t>(&result - results.data()));
            ++acknowledged;
        }
    }
    if (acks) std::fclose(acks);
    std::sort(uploads.begin(), uploads.end());
    std::sort(latencies.begin(), latencies.end());
    std::sort(logins.begin(), logins.end());
    std::sort(files.begin(), files.end());
    std::printf("tools %d, requests %zu in %.2f s: %.0f requests/s\n", settings.tools,
                latencies.size(), seconds, static_cast<double>(latencies.size()) / seconds);
    std::printf("latency ms: p50 %.1f  p99 %.1f  max %.1f\n", Percentile(latencies, 0.50),
                Percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    std::printf("  update.php (PBKDF2 check): p50 %.1f  p99 %.1f\n", Percentile(logins, 0.50),
                Percentile(logins, 0.99));
    std::printf("  get.php (64 KiB file):     p50 %.1f  p99 %.1f\n", Percentile(files, 0.50),
                Percentile(files, 0.99));
    if (settings.upload) {
        std::printf("  logupload.php (4 KiB log):  p50 %.1f  p99 %.1f  (%d acknowledged)\n",
                    Percentile(uploads, 0.50), Percentile(uploads, 0.99), acknowledged);
    }
    std::printf("failed requests: %d, not run: %d, failed tools: %d\n", failures, notRun,
                failedTools);
    for (const auto& [cause, count] : causes)
        std::printf("  failed: %d %s\n", count, cause.c_str());
    curl_global_cleanup();
    return failures == 0 && notRun == 0 ? 0 : 1;
}
