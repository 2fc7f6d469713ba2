// The bytes a client sends on one connection, framed into requests the way the connection
// gate does it: a new framer per request, the rest of a read kept for the next one, nothing
// parsed after a refusal. The first input byte chooses how the bytes are cut into reads; the
// same bytes whole, cut so and one by one must give the same requests. Every request ends
// once (complete or refused), its body matches its length or its chunks, and what the framer
// holds stays within the limits.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "service/http/byte_range.h"
#include "service/http/request_framing.h"

namespace {

using zem::service::FramingLimits;
using zem::service::RequestFramer;
using Phase = RequestFramer::Phase;

// Small limits, so that every bound is within the fuzzer's reach.
FramingLimits Limits() {
    FramingLimits limits;
    limits.headBytes = 512;
    limits.formBody = 256;
    limits.uploadBody = 2048;
    return limits;
}

struct Outcome {
    Phase phase = Phase::Head;  // Complete, Refused, or where the stream ended
    int status = 0;
    std::string head, method, path, body;
    std::uint64_t bodyBytes = 0;
    bool continueWanted = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The decoded length of a whole chunked body, or nullopt when it is not exactly one.
std::optional<std::uint64_t> ChunkedLength(std::string_view body) {
    std::uint64_t total = 0;
    for (;;) {
        std::size_t end = body.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = body.substr(0, std::min(body.find(';'), end));
        body.remove_prefix(end + 2);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::uint64_t size = 0;
        for (char c : line) {
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0 || line.size() > 15) return std::nullopt;
            size = size * 16 + static_cast<std::uint64_t>(digit);
        }
        if (line.empty()) return std::nullopt;
        if (size == 0) break;
        if (body.size() < size + 2 || body.substr(size, 2) != "\r\n") return std::nullopt;
        body.remove_prefix(size + 2);
        total += size;
    }
    // Trailer lines up to the empty one, which ends the body exactly.
    for (;;) {
        std::size_t end = body.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        body.remove_prefix(end + 2);
        if (end == 0) return body.empty() ? std::optional(total) : std::nullopt;
    }
}

bool HasHeader(std::string_view head, std::string_view name) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("\r\n" + std::string(name) + ":") != std::string::npos;
}

// What the file handler reads from the head: the framing's own range header alone (the
// library never sees a Range), and any range it holds decided within the body for a few
// totals.
void CheckRanges(std::string_view head) {
    ZEM_FUZZ_CHECK(!HasHeader(head, "range"));
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string name = "\r\nzem-r:";
    for (std::size_t at = lower.find(name); at != std::string::npos;
         at = lower.find(name, at + 1)) {
        const std::size_t start = at + name.size();
        const std::string_view value = head.substr(start, head.find("\r\n", start) - start);
        const auto range = zem::service::ParseByteRange(value);
        for (std::uint64_t total : {0ull, 1ull, 12ull, 1ull << 40}) {
            const auto decision = zem::service::DecideRange(range, total);
            using Answer = zem::service::RangeDecision::Answer;
            if (!range) ZEM_FUZZ_CHECK(decision.answer == Answer::Whole);
            if (decision.answer == Answer::Part) {
                ZEM_FUZZ_CHECK(decision.length > 0 && decision.first < total);
                ZEM_FUZZ_CHECK(decision.length <= total - decision.first);
            }
            if (decision.answer == Answer::Whole) ZEM_FUZZ_CHECK(decision.length == total);
        }
    }
}

void CheckComplete(const Outcome& request, const FramingLimits& limits) {
    ZEM_FUZZ_CHECK(request.head.size() >= 4 && request.head.ends_with("\r\n\r\n"));
    ZEM_FUZZ_CHECK(request.head.starts_with(request.method + " "));
    ZEM_FUZZ_CHECK(!HasHeader(request.head, "expect"));
    CheckRanges(request.head);
    std::uint64_t limit = request.path == limits.uploadPath ? limits.uploadBody : limits.formBody;
    ZEM_FUZZ_CHECK(request.bodyBytes <= limit);
    bool chunked = HasHeader(request.head, "transfer-encoding");
    if (!chunked) {
        ZEM_FUZZ_CHECK(request.body.size() == request.bodyBytes);
        return;
    }
    ZEM_FUZZ_CHECK(request.method == "POST" && !HasHeader(request.head, "content-length"));
    ZEM_FUZZ_CHECK(ChunkedLength(request.body) == request.bodyBytes);
}

// Frames `stream` fed in reads of the given sizes (the last read takes what is left).
std::vector<Outcome> Frame(std::string_view stream, const std::vector<std::size_t>& reads,
                           const FramingLimits& limits) {
    std::vector<Outcome> outcomes;
    std::optional<RequestFramer> framer;
    std::string body;
    for (std::size_t next = 0; !stream.empty(); ++next) {
        std::size_t size = next < reads.size() ? reads[next] : stream.size();
        std::string_view data = stream.substr(0, size);
        stream.remove_prefix(data.size());
        while (!data.empty()) {
            if (!framer) framer.emplace(limits);
            RequestFramer::Fed fed = framer->Feed(data);
            ZEM_FUZZ_CHECK(fed.bodyStart <= fed.consumed && fed.consumed <= data.size());
            Phase phase = framer->CurrentPhase();
            if (phase == Phase::Refused) {
                const auto& refusal = framer->RefusalOf();
                ZEM_FUZZ_CHECK(refusal.status >= 400 && refusal.status <= 431);
                ZEM_FUZZ_CHECK(refusal.text.starts_with("Error: "));
                // A refused framer takes nothing more: the rest of the connection is dropped.
                ZEM_FUZZ_CHECK(framer->Feed("GET / HTTP/1.1\r\n\r\n").consumed == 0);
                ZEM_FUZZ_CHECK(framer->CurrentPhase() == Phase::Refused);
                outcomes.push_back({.phase = phase, .status = refusal.status});
                return outcomes;
            }
            // A read that is not refused always moves the framing on.
            ZEM_FUZZ_CHECK(fed.consumed > 0);
            body.append(data.substr(fed.bodyStart, fed.consumed - fed.bodyStart));
            data.remove_prefix(fed.consumed);
            ZEM_FUZZ_CHECK(framer->Head().size() <= limits.headBytes + 4);
            std::uint64_t limit =
                std::max(limits.formBody, limits.uploadBody) * 2 + limits.headBytes;
            ZEM_FUZZ_CHECK(body.size() <= limit + size);
            if (phase != Phase::Complete) continue;
            // One request, one ending: a complete framer takes no byte of the next request.
            ZEM_FUZZ_CHECK(framer->Feed("x").consumed == 0);
            Outcome request{phase,
                            0,
                            framer->Head(),
                            framer->Method(),
                            framer->Path(),
                            std::move(body),
                            framer->BodyBytes(),
                            framer->WantsContinue()};
            CheckComplete(request, limits);
            outcomes.push_back(std::move(request));
            body.clear();
            framer.reset();
        }
    }
    if (framer) outcomes.push_back({.phase = framer->CurrentPhase(), .body = body});
    return outcomes;
}

// Read sizes of 1 to 64 bytes drawn from the seed, enough to cover the stream.
std::vector<std::size_t> CutsFrom(std::uint8_t seed, std::size_t total) {
    std::vector<std::size_t> reads;
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t covered = 0; covered < total;) {
        state = state * 1103515245u + 12345u;
        reads.push_back(1 + (state >> 16) % 64);
        covered += reads.back();
    }
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view stream = zem::fuzz::AsText(data + 1, size - 1);
    const FramingLimits limits = Limits();
    std::vector<Outcome> whole = Frame(stream, {}, limits);
    ZEM_FUZZ_CHECK(Frame(stream, CutsFrom(data[0], stream.size()), limits) == whole);
    ZEM_FUZZ_CHECK(Frame(stream, std::vector<std::size_t>(stream.size(), 1), limits) == whole);
    // Only the last outcome may be a refusal or an unfinished request.
    for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
        ZEM_FUZZ_CHECK(whole[i].phase == Phase::Complete);
    }
    return 0;
}
