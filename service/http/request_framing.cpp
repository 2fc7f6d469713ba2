#include "service/http/request_framing.h"

#include <algorithm>
#include <charconv>

#include "service/http/byte_range.h"

namespace zem::service {

namespace {

constexpr std::size_t kChunkLineLimit = 256;

bool IsTokenChar(char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Digits only: "-1", "+5", "0x10" and " 5 5" are not lengths.
bool ParseDecimal(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// Every line ends with CR LF; a lone CR or LF anywhere is refused.
bool HasStrayLineBreak(std::string_view head) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return true;
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
    }
    return false;
}

}  // namespace

void RequestFramer::Refuse(int status, std::string text) {
    phase_ = Phase::Refused;
    refusal_ = {status, std::move(text)};
}

RequestFramer::Fed RequestFramer::Feed(std::string_view data) {
    Fed fed;
    if (phase_ == Phase::Head) {
        fed.consumed = FeedHead(data);
        fed.bodyStart = fed.consumed;
    }
    if (phase_ == Phase::Body) {
        std::string_view rest = data.substr(fed.consumed);
        fed.consumed += chunked_ ? FeedChunked(rest) : FeedLength(rest);
    }
    return fed;
}

std::size_t RequestFramer::FeedHead(std::string_view data) {
    std::size_t before = head_.size();
    head_.append(data.substr(0, std::min(data.size(), limits_.headBytes + 4 - before)));
    // The blank line may straddle two reads.
    std::size_t from = before >= 3 ? before - 3 : 0;
    std::size_t end = head_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        // Only a full buffer decides, so that where the reads end never does.
        if (head_.size() >= limits_.headBytes + 4) Refuse(431, "Error: request head too large");
        return data.size();
    }
    head_.resize(end + 4);
    std::size_t consumed = head_.size() - before;
    ParseHead();
    return consumed;
}

void RequestFramer::ParseHead() {
    std::string_view head(head_);
    // Blank lines before a request are tolerated.
    while (head.substr(0, 2) == "\r\n") head.remove_prefix(2);
    if (head.empty() || HasStrayLineBreak(head)) return Refuse(400, "Error: malformed request");
    std::size_t lineEnd = head.find("\r\n");
    if (!ParseRequestLine(head.substr(0, lineEnd))) return Refuse(400, "Error: malformed request");
    std::string kept(head.substr(0, lineEnd + 2));
    for (std::size_t at = lineEnd + 2; at < head.size() - 2;) {
        std::size_t next = head.find("\r\n", at);
        if (!TakeHeader(head.substr(at, next - at), kept)) {
            if (phase_ != Phase::Refused) Refuse(400, "Error: malformed request");
            return;
        }
        at = next + 2;
    }
    kept += "\r\n";
    head_ = std::move(kept);
    if (chunked_ && haveLength_) return Refuse(400, "Error: malformed request");
    if (chunked_ && method_ != "POST") return Refuse(400, "Error: unexpected request body");
    limit_ = path_ == limits_.uploadPath ? limits_.uploadBody : limits_.formBody;
    if (bodyBytes_ > limit_) return Refuse(413, "Error: request too large");
    if (!chunked_ && bodyBytes_ == 0) expectContinue_ = false;
    phase_ = chunked_ || bodyBytes_ > 0 ? Phase::Body : Phase::Complete;
}

bool RequestFramer::ParseRequestLine(std::string_view line) {
    std::size_t first = line.find(' ');
    std::size_t second = line.rfind(' ');
    if (first == std::string_view::npos || first == second) return false;
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    std::string_view version = line.substr(second + 1);
    if (!IsToken(method) || version.size() != 8 || version.substr(0, 7) != "HTTP/1." ||
        (version[7] != '0' && version[7] != '1') || target.empty()) {
        return false;
    }
    for (char c : target) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    method_ = std::string(method);
    path_ = std::string(target.substr(0, target.find('?')));
    return true;
}

bool RequestFramer::TakeHeader(std::string_view line, std::string& kept) {
    std::size_t colon = line.find(':');
    // "Name : value" and folded lines are where two parsers disagree.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
    std::string_view name = line.substr(0, colon);
    std::string_view value = TrimSpace(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Content-Length")) {
        if (haveLength_ || !ParseDecimal(value, bodyBytes_)) return false;
        haveLength_ = true;
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
        if (chunked_ || !EqualsIgnoringCase(value, "chunked")) return false;
        chunked_ = true;
    } else if (EqualsIgnoringCase(name, "Expect")) {
        if (!EqualsIgnoringCase(value, "100-continue")) {
            Refuse(417, "Error: expectation not supported");
            return false;
        }
        expectContinue_ = true;
        return true;
    } else if (EqualsIgnoringCase(name, kRangeHeader)) {
        return true;  // only ever the framing's own name for a Range header
    } else if (EqualsIgnoringCase(name, "Range")) {
        // The library would refuse a range it cannot read and range its own answers: the
        // handler reads it under a name of its own (service/http/byte_range.h).
        kept.append(kRangeHeader).append(":").append(line.substr(colon + 1)).append("\r\n");
        return true;
    }
    kept.append(line).append("\r\n");
    return true;
}

std::size_t RequestFramer::FeedLength(std::string_view data) {
    std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), bodyBytes_ - bodyReceived_));
    bodyReceived_ += take;
    if (bodyReceived_ == bodyBytes_) phase_ = Phase::Complete;
    return take;
}

std::size_t RequestFramer::FeedChunked(std::string_view data) {
    // Tiny chunks or endless trailers would make the framing outgrow the body's bound. The
    // bound is kept byte by byte, so that where the reads end never decides.
    const std::uint64_t budget = 2 * limit_ + limits_.headBytes;
    std::size_t at = 0;
    while (at < data.size() && phase_ == Phase::Body) {
        std::uint64_t left = budget - std::min(budget, bodyReceived_ + at);
        if (left == 0) {
            Refuse(413, "Error: request too large");
            break;
        }
        if (chunkStep_ == ChunkStep::Data) {
            std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>({data.size() - at, chunkLeft_, left}));
            chunkLeft_ -= take;
            at += take;
            if (chunkLeft_ == 0) chunkStep_ = ChunkStep::DataEnd;
            continue;
        }
        line_ += data[at++];
        if (line_.back() == '\n' && !TakeChunkLine()) break;
        if (line_.size() > kChunkLineLimit) Refuse(400, "Error: malformed request");
    }
    bodyReceived_ += at;
    return at;
}

// One line of the chunk framing (size, the CR LF after data, or a trailer), ending in LF.
bool RequestFramer::TakeChunkLine() {
    std::string line = std::move(line_);
    line_.clear();
    if (line.size() < 2 || line[line.size() - 2] != '\r') {
        Refuse(400, "Error: malformed request");
        return false;
    }
    line.resize(line.size() - 2);
    if (chunkStep_ == ChunkStep::DataEnd) {
        if (!line.empty()) Refuse(400, "Error: malformed request");
        chunkStep_ = ChunkStep::SizeLine;
        return line.empty();
    }
    if (chunkStep_ == ChunkStep::Trailer) {
        if (line.empty()) phase_ = Phase::Complete;
        return true;
    }
    std::string_view size(line);
    size = TrimSpace(size.substr(0, size.find(';')));
    std::uint64_t length = 0;
    auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), length, 16);
    if (size.empty() || size.size() > 15 || error != std::errc() ||
        end != size.data() + size.size()) {
        Refuse(400, "Error: malformed request");
        return false;
    }
    if (bodyBytes_ + length > limit_) {
        Refuse(413, "Error: request too large");
        return false;
    }
    bodyBytes_ += length;
    chunkLeft_ = length;
    chunkStep_ = length == 0 ? ChunkStep::Trailer : ChunkStep::Data;
    return true;
}

}  // namespace zem::service
