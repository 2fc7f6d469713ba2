#include "update/signed_formats/pe_layout.h"

namespace zem::update::self_update {
namespace {

constexpr std::size_t kLfanewAt = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSizeOfOptionalHeaderAt = 16;  // within the COFF header
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kChecksumAt = 64;  // within the optional header, both kinds
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint32_t kMaxDirectories = 16;
constexpr std::uint64_t kTableAlignment = 8;

std::uint32_t Le(std::span<const unsigned char> bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

PeLayout Malformed() {
    PeLayout layout;
    layout.kind = PeKind::Malformed;
    return layout;
}

// Offsets of the optional header's directory count and first directory, by its magic.
bool DirectoryOffsets(std::uint16_t magic, std::size_t& countAt, std::size_t& firstAt) {
    if (magic == kPe32Magic) {
        countAt = 92;
        firstAt = 96;
    } else if (magic == kPe32PlusMagic) {
        countAt = 108;
        firstAt = 112;
    } else {
        return false;
    }
    return true;
}

// The table entry as the file states it: both zero (no table) or a table that lies inside
// the file, after the headers, on an 8-byte boundary and ending exactly at the file's end.
bool TableFits(const ByteRange& table, std::uint64_t headersEnd, std::uint64_t fileSize) {
    if (table.offset == 0 && table.size == 0) return true;
    if (table.offset == 0 || table.size == 0) return false;
    if (table.offset > fileSize || table.size > fileSize - table.offset) return false;
    if (table.End() != fileSize || table.offset % kTableAlignment != 0) return false;
    return table.offset >= headersEnd;
}

}  // namespace

PeLayout ReadPeLayout(std::span<const unsigned char> head, std::uint64_t fileSize) {
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z') return PeLayout{};
    if (head.size() > fileSize || head.size() < kLfanewAt + 4) return Malformed();
    const std::uint64_t peAt = Le(head, kLfanewAt, 4);
    const std::uint64_t optionalAt = peAt + 4 + kCoffHeaderSize;
    if (optionalAt + 2 > head.size()) return Malformed();
    const std::size_t pe = static_cast<std::size_t>(peAt);
    if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0)
        return Malformed();
    const std::size_t optional = static_cast<std::size_t>(optionalAt);
    const std::size_t optionalSize = Le(head, pe + 4 + kSizeOfOptionalHeaderAt, 2);
    const std::size_t optionalEnd = optional + optionalSize;
    std::size_t countAt = 0, firstAt = 0;
    if (optionalEnd > head.size() || optionalSize < 2 ||
        !DirectoryOffsets(static_cast<std::uint16_t>(Le(head, optional, 2)), countAt, firstAt) ||
        countAt + 4 > optionalSize) {
        return Malformed();
    }
    const std::uint32_t directories = Le(head, optional + countAt, 4);
    if (directories <= kSecurityDirectory || directories > kMaxDirectories ||
        firstAt + std::size_t{8} * directories > optionalSize) {
        return Malformed();
    }

    PeLayout layout;
    layout.kind = PeKind::Pe;
    layout.headersEnd = optionalEnd;
    layout.checksum = {optional + kChecksumAt, 4};
    layout.securityEntry = {optional + firstAt + 8 * kSecurityDirectory, 8};
    const std::size_t entry = static_cast<std::size_t>(layout.securityEntry.offset);
    layout.certificateTable = {Le(head, entry, 4), Le(head, entry + 4, 4)};
    if (!TableFits(layout.certificateTable, layout.headersEnd, fileSize)) return Malformed();
    return layout;
}

}  // namespace zem::update::self_update
