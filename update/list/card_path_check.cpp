#include "update/list/card_path_check.h"

#include <vector>

#include "update/list/program_files.h"

namespace zem::update {
namespace {

constexpr char kSeparator = '\\';

std::vector<std::string_view> Segments(std::string_view name) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(kSeparator, start);
        if (end == std::string_view::npos) end = name.size();
        segments.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// Control bytes, DEL and what Windows refuses in a file name; the separator is not one.
bool IsRefusedCharacter(unsigned char c) {
    return c < 0x20 || c == 0x7f ||
           std::string_view("<>:\"|?*/").find(static_cast<char>(c)) != std::string_view::npos;
}

// ASCII letters fold; so do the two letters whose capital is an ASCII one (dotless i, long s),
// which a case-insensitive file system may take for 'I' and 'S'. Returns the bytes consumed.
std::size_t FoldedLetter(std::string_view text, std::size_t at, char& folded) {
    const char c = text[at];
    if (c >= 'A' && c <= 'Z') {
        folded = static_cast<char>(c - 'A' + 'a');
        return 1;
    }
    if (text.substr(at, 2) == "\xC4\xB1" || text.substr(at, 2) == "\xC5\xBF") {
        folded = text[at + 1] == '\xB1' ? 'i' : 's';
        return 2;
    }
    folded = c;
    return 1;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view ascii) {
    std::size_t at = 0;
    for (char expected : ascii) {
        if (at >= text.size()) return false;
        char folded = 0;
        at += FoldedLetter(text, at, folded);
        if (folded != (expected >= 'A' && expected <= 'Z' ? expected - 'A' + 'a' : expected)) {
            return false;
        }
    }
    return at == text.size();
}

// Windows drops trailing dots and spaces from a name, so "zem.exe." opens "zem.exe".
std::string_view AsWindowsOpensIt(std::string_view segment) {
    while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) {
        segment.remove_suffix(1);
    }
    return segment;
}

// Whether `file` is the staging file of a transfer slot, in any case; the names are made once.
bool IsTransferStagingName(std::string_view file) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (unsigned slot = 1; slot <= kMaxTransfers; ++slot)
            all.push_back(TransferStagingPath(slot));
        return all;
    }();
    for (const std::string& name : names) {
        if (EqualsIgnoringCase(file, name)) return true;
    }
    return false;
}

}  // namespace

bool IsProgramsOwnFile(std::string_view name) {
    std::string_view file;
    int naming = 0;
    for (std::string_view segment : Segments(name)) {
        if (segment.empty() || segment == ".") continue;
        file = segment;
        ++naming;
    }
    if (naming != 1) return false;
    file = AsWindowsOpensIt(file);
    for (std::string_view own : kOwnRootFiles) {
        if (EqualsIgnoringCase(file, own)) return true;
    }
    return IsTransferStagingName(file);
}

bool IsReservedDeviceName(std::string_view segment) {
    // The device is named by what comes before the first dot, trailing spaces left out.
    std::string_view base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (EqualsIgnoringCase(base, device)) return true;
    }
    if (base.size() < 4) return false;
    const std::string_view prefix = base.substr(0, 3);
    if (!EqualsIgnoringCase(prefix, "COM") && !EqualsIgnoringCase(prefix, "LPT")) return false;
    const std::string_view number = base.substr(3);
    // A digit, or superscript one, two or three, which Windows takes for one as well.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool IsUsableCardPath(std::string_view name) {
    if (name.empty() || name.front() == kSeparator) return false;
    for (char c : name) {
        if (IsRefusedCharacter(static_cast<unsigned char>(c))) return false;
    }
    for (std::string_view segment : Segments(name)) {
        if (segment == ".." || IsReservedDeviceName(segment)) return false;
    }
    return !IsProgramsOwnFile(name);
}

}  // namespace zem::update
