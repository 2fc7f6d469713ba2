#include "text/utf8.h"

#include <cstdint>

namespace zem::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence at the start of `bytes`: its length when valid, otherwise 0 and in `broken`
// how many bytes form its broken start (replaced by one U+FFFD, as Unicode recommends).
std::size_t ValidSequenceLength(std::string_view bytes, std::size_t* broken = nullptr) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (broken) *broken = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (lead == 0xE0)
        low = 0xA0;  // no overlong forms
    else if (lead == 0xED)
        high = 0x9F;  // no surrogates
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;  // nothing above U+10FFFF
    std::size_t i = 1;
    for (; i < length && i < bytes.size(); ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        const bool fits = i == 1 ? next >= low && next <= high : IsContinuation(next);
        if (!fits) break;
    }
    if (i == length) return length;
    if (broken) *broken = i;
    return 0;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    return Utf16Length(bytes).has_value();
}

std::optional<std::size_t> Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const std::size_t length = ValidSequenceLength(utf8);
        if (length == 0) return std::nullopt;
        units += length == 4 ? 2 : 1;
        utf8.remove_prefix(length);
    }
    return units;
}

std::size_t Utf16UnitsAt(unsigned char byte) {
    if (IsContinuation(byte)) return 0;
    return byte >= 0xF0 ? 2 : 1;
}

std::size_t CountUtf16Units(std::string_view bytes) {
    std::size_t units = 0;
    for (char c : bytes) units += Utf16UnitsAt(static_cast<unsigned char>(c));
    return units;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t broken = 0;
        std::size_t length = ValidSequenceLength(bytes, &broken);
        if (length == 0) {
            out += kReplacement;
            length = broken;
        } else {
            out += bytes.substr(0, length);
        }
        bytes.remove_prefix(length);
    }
    return out;
}

std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t length = ValidSequenceLength(text.substr(end));
        if (length == 0) length = 1;  // not expected for valid text; counts as one unit
        const std::size_t needed = length == 4 ? 2 : 1;
        if (units + needed > maxUnits) break;
        units += needed;
        end += length;
    }
    return std::string(text.substr(0, end));
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace zem::text
