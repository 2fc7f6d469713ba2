// Finds where one request on a connection ends, before any of it is handed to a handler:
// the head up to its blank line and the body by its Content-Length or its chunks. Anything
// ambiguous (both lengths, a bare line feed, a malformed length) is refused, so that no byte
// of a body can be taken for the next request. Pure; one connection's thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zem::service {

struct FramingLimits {
    std::size_t headBytes = 16 << 10;
    std::size_t formBody = 64 << 10;
    std::size_t uploadBody = 64 << 20;
    std::string uploadPath = "/script/logupload.php";
};

struct Refusal {
    int status = 0;  // 0: none
    std::string text;
};

class RequestFramer {
  public:
    enum class Phase { Head, Body, Complete, Refused };

    explicit RequestFramer(const FramingLimits& limits) : limits_(limits) {}

    struct Fed {
        std::size_t consumed = 0;   // bytes of `data` that belong to this request
        std::size_t bodyStart = 0;  // data[bodyStart, consumed) are body bytes as sent
    };
    // Takes the bytes of `data` that belong to this request; the rest belongs to the next.
    Fed Feed(std::string_view data);

    Phase CurrentPhase() const { return phase_; }
    const Refusal& RefusalOf() const { return refusal_; }
    // The head as it goes to the handler (an "Expect: 100-continue" line taken out: the
    // continue is sent here, before the body is read).
    const std::string& Head() const { return head_; }
    const std::string& Method() const { return method_; }
    const std::string& Path() const { return path_; }
    bool WantsContinue() const { return expectContinue_; }
    // Body bytes the client announced (Content-Length) or decoded so far (chunked).
    std::uint64_t BodyBytes() const { return bodyBytes_; }
    std::uint64_t BodyReceived() const { return bodyReceived_; }

  private:
    std::size_t FeedHead(std::string_view data);
    std::size_t FeedLength(std::string_view data);
    std::size_t FeedChunked(std::string_view data);
    bool TakeChunkLine();
    void ParseHead();
    bool ParseRequestLine(std::string_view line);
    bool TakeHeader(std::string_view line, std::string& kept);
    void Refuse(int status, std::string text);

    enum class ChunkStep { SizeLine, Data, DataEnd, Trailer };

    FramingLimits limits_;
    Phase phase_ = Phase::Head;
    Refusal refusal_;
    std::string head_;
    std::string method_;
    std::string path_;
    bool expectContinue_ = false;
    bool chunked_ = false;
    bool haveLength_ = false;
    std::uint64_t limit_ = 0;
    std::uint64_t bodyBytes_ = 0;
    std::uint64_t bodyReceived_ = 0;
    ChunkStep chunkStep_ = ChunkStep::SizeLine;
    std::uint64_t chunkLeft_ = 0;
    std::string line_;
};

}  // namespace zem::service
