#include "service/http/byte_range.h"

#include <charconv>

namespace zem::service {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsBytesUnit(std::string_view unit) {
    if (unit.size() != 5) return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        const char c = unit[i] >= 'A' && unit[i] <= 'Z' ? static_cast<char>(unit[i] + 32) : unit[i];
        if (c != "bytes"[i]) return false;
    }
    return true;
}

// Digits alone: no sign, no space, and a value that fits.
std::optional<std::uint64_t> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ByteRange> ParseByteRange(std::string_view value) {
    value = Trimmed(value);
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos || !IsBytesUnit(value.substr(0, equals))) {
        return std::nullopt;
    }
    const std::string_view spec = value.substr(equals + 1);
    const std::size_t dash = spec.find('-');
    // A comma is a second range.
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    ByteRange range;
    if (!firstText.empty()) {
        range.first = Number(firstText);
        if (!range.first) return std::nullopt;
    }
    if (!lastText.empty()) {
        range.last = Number(lastText);
        if (!range.last) return std::nullopt;
    }
    if (!range.first && !range.last) return std::nullopt;
    if (range.first && range.last && *range.last < *range.first) return std::nullopt;
    return range;
}

RangeDecision DecideRange(const std::optional<ByteRange>& range, std::uint64_t total) {
    RangeDecision decision{RangeDecision::Answer::Whole, 0, total};
    if (!range) return decision;
    if (!range->first) {
        // The last bytes: all of a shorter body, none of an empty one or for a suffix of 0.
        const std::uint64_t suffix = *range->last;
        if (suffix == 0 || total == 0) return {RangeDecision::Answer::Unsatisfiable, 0, 0};
        const std::uint64_t length = suffix < total ? suffix : total;
        return {RangeDecision::Answer::Part, total - length, length};
    }
    const std::uint64_t first = *range->first;
    if (first >= total) return {RangeDecision::Answer::Unsatisfiable, 0, 0};
    const std::uint64_t last = range->last && *range->last < total ? *range->last : total - 1;
    return {RangeDecision::Answer::Part, first, last - first + 1};
}

std::string ContentRangeValue(const RangeDecision& decision, std::uint64_t total) {
    if (decision.answer == RangeDecision::Answer::Unsatisfiable) {
        return "bytes */" + std::to_string(total);
    }
    return "bytes " + std::to_string(decision.first) + "-" +
           std::to_string(decision.first + decision.length - 1) + "/" + std::to_string(total);
}

}  // namespace zem::service
