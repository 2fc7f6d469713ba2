#include "service/catalog/card_names.h"

#include <vector>

namespace zem::service {
namespace {

// The program's own files in the card's root, which no list name may replace.
constexpr std::string_view kProgramFiles[] = {
    "zem.exe",     "new_zem.exe",     "old_zem.exe",      "pass.ini",
    "ver.dat",     "ver.dat.tmp",     "~zem-staging.tmp", "~zem-client.tmp",
    "catalog.ver", "catalog.ver.tmp", "~zem-partial.tmp", "~zem-partial.rec",
};
// The staging files of the program's transfers in flight: ~zem-staging-1.tmp and on, one per
// request a run may have in flight (as streams of one HTTP/2 connection, up to 256).
constexpr unsigned kTransferSlots = 256;

std::vector<std::string_view> Segments(std::string_view name) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string_view::npos) end = name.size();
        segments.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::string_view WithoutTrailingDotsAndSpaces(std::string_view segment) {
    while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) {
        segment.remove_suffix(1);
    }
    return segment;
}

// One code point; a byte that starts no UTF-8 sequence is taken alone.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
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

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    const char32_t lead = tail == 1 ? 0xC0 : tail == 2 ? 0xE0 : 0xF0;
    out.push_back(static_cast<char>(lead | (c >> (6 * tail))));
    for (int i = tail - 1; i >= 0; --i)
        out.push_back(static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F)));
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

std::string FoldedSegment(std::string_view segment) {
    std::string folded;
    for (std::size_t at = 0; at < segment.size();) {
        std::size_t length = 1;
        const char32_t c = Decode(segment, at, length);
        if (length == 1 && c >= 0x80) {
            folded.push_back(segment[at]);
        } else {
            Encode(Capital(c), folded);
        }
        at += length;
    }
    return folded;
}

bool IsReservedDevice(std::string_view segment) {
    // The device is named by what comes before the first dot, trailing spaces left out.
    std::string_view base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string folded = FoldedSegment(base);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (folded == device) return true;
    }
    if (folded.size() < 4) return false;
    const std::string_view prefix = std::string_view(folded).substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return false;
    const std::string_view number = std::string_view(folded).substr(3);
    // A digit, or superscript one, two or three, which Windows takes for one as well.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool IsProgramFile(std::string_view name) {
    const std::string key = CardNameKey(name);
    if (key.find('\\') != std::string::npos) return false;
    for (std::string_view own : kProgramFiles) {
        if (key == CardNameKey(own)) return true;
    }
    static const std::vector<std::string> stagingKeys = [] {
        std::vector<std::string> keys;
        for (unsigned slot = 1; slot <= kTransferSlots; ++slot) {
            keys.push_back(CardNameKey("~zem-staging-" + std::to_string(slot) + ".tmp"));
        }
        return keys;
    }();
    for (const std::string& staging : stagingKeys) {
        if (key == staging) return true;
    }
    return false;
}

}  // namespace

std::string CardNameFault(std::string_view name) {
    if (name.empty() || name.front() == '\\') return "an empty or rooted path";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("<>:\"|?*/").find(c) != std::string_view::npos) {
            return "a character Windows refuses in a name";
        }
    }
    for (std::string_view segment : Segments(name)) {
        if (segment == "..") return "a \"..\" segment";
        if (IsReservedDevice(segment)) return "a name Windows keeps for a device";
    }
    if (IsProgramFile(name)) return "one of the program's own files";
    return {};
}

std::string CardNameKey(std::string_view name) {
    std::string key;
    for (std::string_view segment : Segments(name)) {
        if (segment.empty() || segment == ".") continue;
        if (!key.empty()) key.push_back('\\');
        key += FoldedSegment(WithoutTrailingDotsAndSpaces(segment));
    }
    return key;
}

}  // namespace zem::service
