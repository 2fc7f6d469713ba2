// A small hand-made Windows program image (PE32 or PE32+): headers, one section of code bytes
// and, when asked, a certificate table entry. Enough for the header reading and for the signing
// tools to take it; never run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zem::test {

inline void PutLe(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

inline std::uint64_t GetLe(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct PeImage {
    static constexpr std::size_t kPeAt = 0x40;
    static constexpr std::size_t kOptionalAt = kPeAt + 24;
    static constexpr std::size_t kHeadersSize = 0x200;

    bool plus = false;  // PE32+ instead of PE32
    std::string bytes;

    std::size_t DirectoriesAt() const { return kOptionalAt + (plus ? 112 : 96); }
    std::size_t CountAt() const { return kOptionalAt + (plus ? 108 : 92); }
    std::size_t ChecksumAt() const { return kOptionalAt + 64; }
    std::size_t SecurityEntryAt() const { return DirectoriesAt() + 4 * 8; }
    std::size_t OptionalSize() const { return plus ? 0xF0 : 0xE0; }

    void SetSecurityEntry(std::uint64_t offset, std::uint64_t size) {
        PutLe(bytes, SecurityEntryAt(), offset, 4);
        PutLe(bytes, SecurityEntryAt() + 4, size, 4);
    }
    std::uint64_t TableOffset() const { return GetLe(bytes, SecurityEntryAt(), 4); }
    std::uint64_t TableSize() const { return GetLe(bytes, SecurityEntryAt() + 4, 4); }
};

// Headers of 0x200 bytes, then `codeSize` bytes of one ".text" section (a multiple of 0x200
// keeps the file aligned as linkers write it).
inline PeImage MakePe(bool plus = false, std::size_t codeSize = 0x200) {
    PeImage pe;
    pe.plus = plus;
    pe.bytes.assign(PeImage::kHeadersSize + codeSize, '\0');
    std::string& b = pe.bytes;
    b[0] = 'M';
    b[1] = 'Z';
    PutLe(b, 0x3C, PeImage::kPeAt, 4);
    b.replace(PeImage::kPeAt, 4, std::string("PE\0\0", 4));
    const std::size_t coff = PeImage::kPeAt + 4;
    PutLe(b, coff, plus ? 0x8664 : 0x14C, 2);  // machine
    PutLe(b, coff + 2, 1, 2);                  // one section
    PutLe(b, coff + 16, pe.OptionalSize(), 2);
    PutLe(b, coff + 18, plus ? 0x22 : 0x102, 2);  // executable image
    const std::size_t opt = PeImage::kOptionalAt;
    PutLe(b, opt, plus ? 0x20B : 0x10B, 2);
    PutLe(b, opt + 4, codeSize, 4);       // size of code
    PutLe(b, opt + 16, 0x1000, 4);        // entry point
    PutLe(b, opt + 32, 0x1000, 4);        // section alignment
    PutLe(b, opt + 36, 0x200, 4);         // file alignment
    PutLe(b, opt + 40, plus ? 6 : 4, 2);  // subsystem version: major
    PutLe(b, opt + 48, plus ? 6 : 4, 2);
    PutLe(b, opt + 56, 0x1000 + ((codeSize + 0xFFF) & ~std::size_t{0xFFF}), 4);  // image size
    PutLe(b, opt + 60, PeImage::kHeadersSize, 4);
    PutLe(b, opt + 68, 2, 2);  // Windows GUI
    PutLe(b, pe.CountAt(), 16, 4);
    const std::size_t section = opt + pe.OptionalSize();
    b.replace(section, 5, ".text");
    PutLe(b, section + 8, codeSize, 4);   // virtual size
    PutLe(b, section + 12, 0x1000, 4);    // virtual address
    PutLe(b, section + 16, codeSize, 4);  // raw size
    PutLe(b, section + 20, PeImage::kHeadersSize, 4);
    PutLe(b, section + 36, 0x60000020, 4);  // code, readable, executable
    for (std::size_t i = PeImage::kHeadersSize; i < b.size(); ++i)
        b[i] = static_cast<char>(0xC3 ^ (i * 7));
    return pe;
}

}  // namespace zem::test
