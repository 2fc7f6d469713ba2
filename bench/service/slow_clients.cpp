// Slow and silent connections against a running zem-service while a probe tool keeps using
// it. KIND "senders" (the default): a third connect and send nothing, a third send a head one
// byte every 2 s, a third send a body one byte every 2 s. "readers": each asks for the first
// card file (in the probe's session) and reads its answer at 1 KiB/s, then asks again;
// "large-readers" the same with the second card file.
// "none": the probe alone. Each connection comes from its own loopback address and is opened
// again when the service ends it. Loopback only, bounded in count and in time. Prints the
// probes' latency and how many failed; exits 1 when any did.
//
// slow_clients PORT CONNECTIONS SECONDS SERIAL PASSWORD [KIND]
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { Silent, SlowHead, SlowBody, Reader };

struct Slow {
    int fd = -1;
    Kind kind = Silent;
    std::string source;
    std::size_t sent = 0;
    std::string head;  // of the answer being read
    bool inBody = false;
    std::size_t bodyLeft = 0;
    long answers = 0;
};

// A reader's window stays small, so that the service, not the kernel, holds its answer.
constexpr int kReaderBuffer = 4096;
constexpr std::size_t kReadPerTurn = 2048;  // a turn is 2 s

const std::string kHead = "POST /script/update.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kBody =
    "POST /script/get.php HTTP/1.1\r\nContent-Length: 60000\r\n\r\n" + std::string(60000, 'f');

int Open(int port, const std::string& source, Kind kind) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (kind == Reader)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReaderBuffer, sizeof kReaderBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
    return fd;
}

// A turn of a reader: its request when none is out, else 2 KiB more of the answer; false
// when the service has ended the connection.
bool ReadSlowly(Slow& slow, const std::string& request) {
    if (slow.sent < request.size()) {
        ssize_t n = ::send(slow.fd, request.data() + slow.sent, request.size() - slow.sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) slow.sent += static_cast<std::size_t>(n);
        return n > 0 || errno == EAGAIN || errno == ENOTCONN || errno == EINPROGRESS;
    }
    char buffer[kReadPerTurn];
    ssize_t got = ::recv(slow.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    std::string_view data(buffer, static_cast<std::size_t>(got));
    if (!slow.inBody) {
        slow.head.append(data);
        std::size_t end = slow.head.find("\r\n\r\n");
        if (end == std::string::npos) return slow.head.size() < 4096;
        std::size_t at = slow.head.find("Content-Length: ");
        if (at == std::string::npos || at > end) return false;
        std::size_t length = std::strtoul(slow.head.c_str() + at + 16, nullptr, 10);
        slow.inBody = true;
        slow.bodyLeft = length - std::min(length, slow.head.size() - end - 4);
    } else {
        slow.bodyLeft -= std::min(slow.bodyLeft, data.size());
    }
    if (slow.bodyLeft == 0) {  // the whole answer: ask again
        slow.inBody = false;
        slow.head.clear();
        slow.sent = 0;
        ++slow.answers;
    }
    return true;
}

// One byte more of this connection's request; false when the service has ended it.
bool Trickle(Slow& slow) {
    char buffer[4096];
    ssize_t got = ::recv(slow.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got > 0)) return false;  // answered (a timeout) or closed
    if (slow.kind == Silent) return true;
    const std::string& request = slow.kind == SlowHead ? kHead : kBody;
    if (slow.sent + 1 >= request.size()) return true;  // never the last byte
    if (::send(slow.fd, request.data() + slow.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
        ++slow.sent;
    }
    return true;
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A tool: login and one file on a fresh connection; its time in ms, or -1 when it failed.
// `cookie`, when given, gets the session's cookie line.
double Probe(int port, const std::string& serial, const std::string& password,
             std::string* cookie = nullptr) {
    CURL* curl = curl_easy_init();
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Clock::time_point start = Clock::now();
    std::string login = "serial=" + serial + "&pwd=" + password + "&clientversion=340";
    curl_easy_setopt(curl, CURLOPT_URL, (base + "/script/update.php").c_str());
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, login.c_str());
    bool ok = curl_easy_perform(curl) == CURLE_OK && !reply.empty() && reply[0] == 'L';
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_URL, (base + "/script/get.php").c_str());
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "f=0");
    ok = ok && curl_easy_perform(curl) == CURLE_OK && reply.compare(0, 2, "BF") == 0;
    curl_slist* cookies = nullptr;
    if (cookie && curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK && cookies) {
        // Netscape format: the name and the value are the last two fields.
        std::string line = cookies->data;
        std::size_t value = line.rfind('\t');
        std::size_t name = line.rfind('\t', value - 1);
        *cookie = line.substr(name + 1, value - name - 1) + "=" + line.substr(value + 1);
    }
    curl_slist_free_all(cookies);
    curl_easy_cleanup(curl);
    return ok ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: slow_clients PORT CONNECTIONS SECONDS SERIAL PASSWORD "
                     "[senders|readers|large-readers|none]\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    int count = std::clamp(std::atoi(argv[2]), 1, 5000);
    int seconds = std::clamp(std::atoi(argv[3]), 1, 600);
    std::string kind = argc > 6 ? argv[6] : "senders";
    if (kind == "none") count = 0;
    curl_global_init(CURL_GLOBAL_ALL);
    bool readers = kind == "readers" || kind == "large-readers";
    std::string cookie;
    if (readers && Probe(port, argv[4], argv[5], &cookie) < 0) {
        std::fprintf(stderr, "slow_clients: the readers' login failed\n");
        return 1;
    }
    const std::string readerRequest =
        "POST /script/get.php HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
        "\r\nContent-Length: 3\r\n\r\nf=" + (kind == "readers" ? "0" : "1");
    std::vector<Slow> slow(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Slow& s = slow[static_cast<std::size_t>(i)];
        s.kind = readers ? Reader : static_cast<Kind>(i % 3);
        s.source = "127.4." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        s.fd = Open(port, s.source, s.kind);
    }
    std::atomic<bool> done{false};
    std::vector<double> probes;
    int failed = 0;
    std::thread prober([&] {
        while (!done) {
            double ms = Probe(port, argv[4], argv[5]);
            if (ms < 0)
                ++failed;
            else
                probes.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    long reopened = 0;
    while (Clock::now() < end) {
        for (Slow& s : slow) {
            if (s.kind == Reader ? ReadSlowly(s, readerRequest) : Trickle(s)) continue;
            ::close(s.fd);
            s.fd = Open(port, s.source, s.kind);
            s.sent = 0;
            s.head.clear();
            s.inBody = false;
            ++reopened;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    done = true;
    prober.join();
    for (Slow& s : slow) ::close(s.fd);
    std::sort(probes.begin(), probes.end());
    auto at = [&](double f) {
        return probes.empty() ? 0.0 : probes[static_cast<std::size_t>(f * (probes.size() - 1))];
    };
    long answers = 0;
    for (const Slow& s : slow) answers += s.answers;
    std::printf("%d slow %s for %d s (%ld opened again after the service ended them", count,
                readers ? "readers" : "connections", seconds, reopened);
    if (readers) std::printf("; %ld answers read whole", answers);
    std::printf(")\n");
    std::printf(
        "probes (login + get.php): %zu served, %d failed; ms p50 %.1f  p99 %.1f  max %.1f\n",
        probes.size(), failed, at(0.5), at(0.99), probes.empty() ? 0.0 : probes.back());
    curl_global_cleanup();
    return failed == 0 ? 0 : 1;
}
