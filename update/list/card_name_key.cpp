#include "update/list/card_name_key.h"

#include <cstdint>

#include "text/utf8.h"

namespace zem::update {
namespace {

// One code point from `text` at `at`; a byte that starts no UTF-8 sequence is taken alone, as
// its own value, and `length` says how many bytes were read.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0x80 && lead < 0xC0) count = 1;
    if (at + count > text.size()) count = 1;
    char32_t value = count == 1 ? lead : lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        value = (value << 6) | (next & 0x3F);
    }
    length = count;
    return value;
}

// Small letters of the scripts a card's names are written in, to their capitals; the dotless
// i and the long s to I and S, which a case-blind file system may take them for.
char32_t Capital(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c == 0x131) return U'I';
    if (c == 0x17F) return U'S';
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (evenCapital && (c & 1)) return c - 1;
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddCapital && !(c & 1)) return c - 1;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if ((c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // full-width Latin
    return c;
}

void AppendSegment(std::string_view segment, std::string& key) {
    while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) {
        segment.remove_suffix(1);
    }
    if (!key.empty()) key.push_back('\\');
    for (std::size_t at = 0; at < segment.size();) {
        std::size_t length = 1;
        const char32_t c = Decode(segment, at, length);
        if (length == 1 && c >= 0x80) {
            key.push_back(segment[at]);
        } else {
            text::AppendUtf8(key, Capital(c));
        }
        at += length;
    }
}

}  // namespace

std::string CardNameKey(std::string_view name) {
    std::string key;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view segment = name.substr(start, end - start);
        if (!segment.empty() && segment != ".") AppendSegment(segment, key);
        start = end + 1;
    }
    return key;
}

}  // namespace zem::update
