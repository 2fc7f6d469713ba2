#include "tests/support/test_server.h"

// A front in between opens a connection per request in flight, many at once: a longer queue
// of connections not yet accepted than the library's own (the header-only build takes this;
// the shared library's listening socket is given it again below).
#define CPPHTTPLIB_LISTEN_BACKLOG 512
#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace zem::test {
namespace {

constexpr std::size_t kPieceBytes = 256 * 1024;
constexpr std::size_t kWorkers = 128;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded decoding: "+" is a space, %XX a byte.
std::string FormDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (text[i] == '%' && high >= 0 && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

HeaderList DecodeFields(std::string_view body) {
    HeaderList fields;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        std::size_t eq = pair.find('=');
        fields.emplace_back(FormDecode(pair.substr(0, eq)),
                            eq == std::string_view::npos ? "" : FormDecode(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

ReceivedRequest Describe(const httplib::Request& request) {
    ReceivedRequest received;
    received.method = request.method;
    received.target = request.target;
    received.path = request.path;
    received.peerPort = request.remote_port;
    std::size_t question = request.target.find('?');
    if (question != std::string::npos) received.query = request.target.substr(question + 1);
    std::size_t scheme = received.path.find("://");
    if (scheme != std::string::npos && received.path.find('/') > scheme) {
        received.absoluteForm = true;
        std::size_t pathStart = received.path.find('/', scheme + 3);
        received.path = pathStart == std::string::npos ? "/" : received.path.substr(pathStart);
    }
    for (const auto& [name, value] : request.headers) received.headers.emplace_back(name, value);
    return received;
}

void ReadBody(const httplib::Request& request, const httplib::ContentReader& reader,
              ReceivedRequest& received) {
    if (request.is_multipart_form_data()) {
        reader(
            [&](const httplib::MultipartFormData& part) {
                received.parts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t size) {
                received.parts.back().content.append(data, size);
                return true;
            });
        return;
    }
    reader([&](const char* data, std::size_t size) {
        received.body.append(data, size);
        return true;
    });
}

// Where the next piece of a shaped body must end: at a cut, a stall or a dribble step.
std::size_t PieceEnd(const Reply& reply, std::size_t offset, std::size_t total) {
    std::size_t end = std::min(total, offset + (reply.dribble.count() > 0 ? 1 : kPieceBytes));
    if (reply.cutAfter && offset < *reply.cutAfter) end = std::min(end, *reply.cutAfter);
    if (reply.stallAfter && offset < *reply.stallAfter) end = std::min(end, *reply.stallAfter);
    return end;
}

}  // namespace

std::string ReceivedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return {};
}

bool ReceivedRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return SameName(header.first, name); });
}

std::string ReceivedRequest::Field(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

bool ReceivedRequest::HasField(std::string_view name) const {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return field.first == name; });
}

Reply Reply::Stream(std::uint64_t length,
                    std::function<void(std::uint64_t, char*, std::size_t)> generator) {
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.streamLength = length;
    reply.generate = std::move(generator);
    return reply;
}

char PatternByte(std::uint64_t offset) {
    // Not periodic at any power of two, so a misplaced piece shows.
    return static_cast<char>((offset * 7 + offset / 251) & 0xFF);
}

void PatternBytes(std::uint64_t offset, char* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = PatternByte(offset + i);
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {
    auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response, nullptr);
    };
    auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) {
        Handle(request, response, &reader);
    };
    server_->Get(".*", plain);
    server_->Post(".*", withBody);
    server_->Put(".*", withBody);
    server_->Delete(".*", withBody);
    // Enough workers for the requests of one HTTP/2 connection in flight at once, each of
    // which a front hands on over a connection of its own.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Idle connections close soon, so that stopping never waits long for a client.
    server_->set_keep_alive_timeout(1);
    server_->set_keep_alive_max_count(1000);
    socket_t listening = INVALID_SOCKET;
    server_->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ > 0 && listening != INVALID_SOCKET) ::listen(listening, CPPHTTPLIB_LISTEN_BACKLOG);
    if (port_ <= 0) throw std::runtime_error("test server: no port on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string TestServer::BaseUrl() const {
    return "http://" + ProxyAddress();
}

std::string TestServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

std::string TestServer::ProxyAddress() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void TestServer::Route(const std::string& path, Reply reply) {
    Route(path, [reply = std::move(reply)](const ReceivedRequest&) { return reply; });
}

void TestServer::Route(const std::string& path, Responder responder) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(responder);
}

std::vector<ReceivedRequest> TestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

ReceivedRequest TestServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? ReceivedRequest{} : requests_.back();
}

bool TestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void TestServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void TestServer::Handle(const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader* reader) {
    ReceivedRequest received = Describe(request);
    // A reply goes out as its route wrote it: the library would otherwise cut a whole body to
    // a requested range and still answer 200. The request object is the library's own, made
    // writable and handed over as const.
    const_cast<httplib::Request&>(request).ranges.clear();
    if (reader) {
        ReadBody(request, *reader, received);
    } else {
        received.body = request.body;
    }
    if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
        received.fields = DecodeFields(received.body);
    }
    Record(received);
    Responder responder = ResponderFor(received.path);
    Reply reply = responder ? responder(received) : Reply{.status = 404, .body = "no route"};
    Send(reply, response);
}

Responder TestServer::ResponderFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto route = routes_.find(path);
    if (route == routes_.end()) route = routes_.find("*");
    return route == routes_.end() ? Responder() : route->second;
}

void TestServer::Record(const ReceivedRequest& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    changed_.notify_all();
}

bool TestServer::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

void TestServer::Send(const Reply& reply, httplib::Response& response) {
    if (reply.delay.count() > 0 && !Pause(reply.delay)) return;
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    bool shaped = reply.cutAfter || reply.stallAfter || reply.dribble.count() > 0 || reply.chunked;
    if (!shaped && !reply.generate) {
        response.set_content(reply.body, reply.contentType);
        return;
    }
    auto shared = std::make_shared<Reply>(reply);
    auto stalled = std::make_shared<bool>(false);
    auto piece = std::make_shared<std::string>();
    // A 32-bit size_t cannot count a stream of 4 GiB or more; that much is never read anyway.
    std::size_t total =
        reply.generate
            ? static_cast<std::size_t>(std::min<std::uint64_t>(reply.streamLength, SIZE_MAX))
            : reply.body.size();
    // Writes the piece that starts at `offset`; false closes the connection.
    auto writePiece = [this, shared, stalled, piece, total](std::size_t offset,
                                                            httplib::DataSink& sink) {
        const Reply& r = *shared;
        if (r.cutAfter && offset >= *r.cutAfter) return false;
        if (r.stallAfter && offset == *r.stallAfter && !*stalled) {
            *stalled = true;
            if (!Pause(r.stallFor)) return false;
        }
        if (r.dribble.count() > 0 && offset > 0 && !Pause(r.dribble)) return false;
        std::size_t end = PieceEnd(r, offset, total);
        if (!r.generate) return sink.write(r.body.data() + offset, end - offset);
        piece->resize(end - offset);
        r.generate(offset, piece->data(), piece->size());
        return sink.write(piece->data(), piece->size());
    };
    if (reply.chunked) {
        response.set_chunked_content_provider(
            reply.contentType, [writePiece, total](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                return writePiece(offset, sink);
            });
        return;
    }
    response.set_content_provider(
        total, reply.contentType,
        [writePiece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return writePiece(offset, sink);
        });
}

}  // namespace zem::test
