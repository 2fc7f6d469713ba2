// A Range header's one byte range, read and decided as the rules for HTTP ranges have it: a
// header that is not understood (another unit, a malformed value) is ignored and the whole
// body goes out with 200; so do several ranges, which nothing here needs and which a
// multipart answer would only make costlier; a range that lies wholly past the body gets 416
// with "Content-Range: bytes */TOTAL" and nothing else. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zem::service {

// The header as the HTTP library never sees it: the request framing hands "Range" on under
// this name, so that the library neither refuses a range it cannot read nor ranges an answer
// of its own. As long as "Range", so that the head keeps its size.
inline constexpr std::string_view kRangeHeader = "Zem-R";

// "bytes=FIRST-LAST", "bytes=FIRST-" or "bytes=-SUFFIX" (unit in any case, spaces around the
// value allowed).
struct ByteRange {
    std::optional<std::uint64_t> first;  // none: the last `last` bytes
    std::optional<std::uint64_t> last;
};

// The one range of a header value; nothing for a value to be ignored.
std::optional<ByteRange> ParseByteRange(std::string_view value);

struct RangeDecision {
    enum class Answer { Whole, Part, Unsatisfiable } answer = Answer::Whole;
    std::uint64_t first = 0;   // of the part
    std::uint64_t length = 0;  // of the part; the whole body's for Whole
};

// What a body of `total` bytes answers to `range`.
RangeDecision DecideRange(const std::optional<ByteRange>& range, std::uint64_t total);

// "bytes FIRST-LAST/TOTAL" for a part, "bytes */TOTAL" for an unsatisfiable range.
std::string ContentRangeValue(const RangeDecision& decision, std::uint64_t total);

}  // namespace zem::service
