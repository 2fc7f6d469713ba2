// An HTTP server inside the test process, on 127.0.0.1 at a port of its own, standing in for
// the update service, the web site or a proxy. A test says what each path answers and reads
// back every request that arrived.
//
//     zem::test::TestServer server;
//     server.Route("/script/update.php", {.body = "I"});
//     server.Route("/big", zem::test::Reply::Stream(1 << 20, zem::test::PatternBytes));
//     server.Route("/echo", [](const zem::test::ReceivedRequest& r) {
//         return zem::test::Reply{.body = r.Field("serial")};
//     });
//     ... point the code under test at server.BaseUrl() ...
//     ASSERT_TRUE(server.WaitForRequests(1));
//     EXPECT_EQ(server.LastRequest().Field("pwd"), "secret");
//
// As a proxy: give a session server.ProxyAddress(); a request that comes through it names
// scheme and host in its request line (absoluteForm) and is answered by its path like any
// other, so the origin named in the URL is never contacted.
//
// Threads: every member may be called from any thread. Requests are answered on the server's
// own threads; responders run there too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace zem::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body.
struct ReceivedPart {
    std::string name;
    std::string fileName;  // empty when the part names no file
    std::string contentType;
    std::string content;
};

// A request as the server received it.
struct ReceivedRequest {
    std::string method;         // "GET", "POST", ...
    std::string target;         // the request line's target, as sent ("/a?b=1", or a whole URL)
    std::string path;           // the target's path, percent-decoded, without scheme, host or query
    std::string query;          // what followed "?", as sent
    bool absoluteForm = false;  // the target named scheme and host: it came as to a proxy
    int peerPort = 0;           // the client's port: one per connection
    HeaderList headers;         // sorted by name
    std::string body;           // the raw body; empty for multipart (see parts)
    HeaderList fields;          // the url-encoded body decoded, in order
    std::vector<ReceivedPart> parts;  // the multipart body, in the order received

    // First value of a header (name in any case), empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // First decoded field of that name, empty when absent.
    std::string Field(std::string_view name) const;
    bool HasField(std::string_view name) const;
};

// What a path answers. The body goes out whole unless one of the shaping fields is set.
struct Reply {
    int status = 200;
    std::string body{};
    std::string contentType = "text/plain";
    HeaderList headers{};                // extra headers, e.g. {{"Set-Cookie", "sid=1; Path=/"}}
    std::chrono::milliseconds delay{0};  // wait before anything is sent

    // Shaping of the body (the declared length stays the full size):
    std::optional<std::size_t> cutAfter{};    // close the connection after this many bytes
    std::optional<std::size_t> stallAfter{};  // after this many bytes send nothing ...
    std::chrono::milliseconds stallFor{0};    // ... for this long, then the rest
    std::chrono::milliseconds dribble{0};     // send one byte at a time, this far apart
    bool chunked = false;                     // chunked encoding: no declared length

    // A body made piece by piece instead of `body`: `generate` fills `size` bytes that start
    // at `offset` of a body of `streamLength` bytes.
    std::uint64_t streamLength = 0;
    std::function<void(std::uint64_t offset, char* out, std::size_t size)> generate{};

    static Reply Stream(std::uint64_t length,
                        std::function<void(std::uint64_t, char*, std::size_t)> generator);
};

// A generator for Reply::Stream: byte i of the body is PatternByte(i).
char PatternByte(std::uint64_t offset);
void PatternBytes(std::uint64_t offset, char* out, std::size_t size);
// `size` bytes that no pattern repeats in, the same for the same `seed`.
std::string RandomBytes(std::size_t size, unsigned seed);

// Makes a reply from the request.
using Responder = std::function<Reply(const ReceivedRequest&)>;

class TestServer {
  public:
    TestServer();   // listening when it returns
    ~TestServer();  // stops at once, stalls and delays included
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;                   // "http://127.0.0.1:<port>"
    std::string Url(std::string_view path) const;  // BaseUrl() followed by path
    std::string ProxyAddress() const;              // "127.0.0.1:<port>"

    // What `path` (without query) answers from now on. A path without a route of its own gets
    // the "*" route when there is one, else 404.
    void Route(const std::string& path, Reply reply);
    void Route(const std::string& path, Responder responder);

    // Every request so far, in the order they arrived (recorded before the answer goes out).
    std::vector<ReceivedRequest> Requests() const;
    std::size_t RequestCount() const;
    ReceivedRequest LastRequest() const;  // an empty one when none arrived
    // Waits until at least `count` requests arrived; false on timeout.
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void ClearRequests();

  private:
    void Handle(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader* reader);
    Responder ResponderFor(const std::string& path) const;
    void Record(const ReceivedRequest& request);
    void Send(const Reply& reply, httplib::Response& response);
    // Waits for `duration` unless the server stops first; false when it stopped.
    bool Pause(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Responder> routes_;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace zem::test
