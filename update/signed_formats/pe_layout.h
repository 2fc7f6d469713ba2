// Where a Windows program (PE file) keeps the parts that Authenticode rewrites: the header
// checksum, the security directory entry and the certificate table at the end of the file.
// Read from the file's first bytes and its size only; every offset is checked against both,
// and a header that is not plainly well formed is refused. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zem::update::self_update {

// The headers must lie within this many bytes from the start of the file.
inline constexpr std::size_t kPeHeadBytes = 4096;

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t End() const { return offset + size; }
};

enum class PeKind {
    NotPe,      // no "MZ" at the start: any other file
    Pe,         // headers well formed; the table, when there is one, ends the file
    Malformed,  // "MZ", but the headers or the table entry are out of bounds or odd
};

struct PeLayout {
    PeKind kind = PeKind::NotPe;
    ByteRange checksum;            // the optional header's CheckSum field
    ByteRange securityEntry;       // data directory 4: file offset and size of the table
    ByteRange certificateTable;    // size 0 when the file carries none
    std::uint64_t headersEnd = 0;  // first byte after the optional header
};

// `head` is the file's first min(fileSize, kPeHeadBytes) bytes.
PeLayout ReadPeLayout(std::span<const unsigned char> head, std::uint64_t fileSize);

}  // namespace zem::update::self_update
