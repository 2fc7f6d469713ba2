#include "update/signed_formats/pe_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/update/pe_fixture.h"

namespace zem::update::self_update {
namespace {

using test::MakePe;
using test::PeImage;
using test::PutLe;

PeLayout Read(const std::string& file, std::uint64_t fileSize) {
    const std::size_t head = std::min<std::size_t>(file.size(), kPeHeadBytes);
    return ReadPeLayout({reinterpret_cast<const unsigned char*>(file.data()), head}, fileSize);
}

PeLayout Read(const std::string& file) {
    return Read(file, file.size());
}

// A program that ends in a table of `size` bytes, entered in its headers.
PeImage WithTable(bool plus, std::size_t size) {
    PeImage pe = MakePe(plus);
    pe.SetSecurityEntry(pe.bytes.size(), size);
    pe.bytes.append(size, 'T');
    return pe;
}

TEST(PeLayoutTest, FindsTheFieldsAuthenticodeRewrites) {
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "PE32+" : "PE32");
        const PeImage bare = MakePe(plus);
        PeLayout layout = Read(bare.bytes);
        ASSERT_EQ(layout.kind, PeKind::Pe);
        EXPECT_EQ(layout.checksum.offset, bare.ChecksumAt());
        EXPECT_EQ(layout.checksum.size, 4u);
        EXPECT_EQ(layout.securityEntry.offset, bare.SecurityEntryAt());
        EXPECT_EQ(layout.securityEntry.size, 8u);
        EXPECT_EQ(layout.certificateTable.size, 0u);
        EXPECT_EQ(layout.headersEnd, PeImage::kOptionalAt + bare.OptionalSize());

        const PeImage signedPe = WithTable(plus, 1504);
        layout = Read(signedPe.bytes);
        ASSERT_EQ(layout.kind, PeKind::Pe);
        EXPECT_EQ(layout.certificateTable.offset, bare.bytes.size());
        EXPECT_EQ(layout.certificateTable.size, 1504u);
    }
}

TEST(PeLayoutTest, OtherFilesAreNotPrograms) {
    for (const std::string& file : {std::string(), std::string("M"),
                                    std::string("\x7F"
                                                "ELF\2\1\1",
                                                7),
                                    std::string("ZM") + std::string(200, '\0')}) {
        EXPECT_EQ(Read(file).kind, PeKind::NotPe) << file.size();
    }
}

TEST(PeLayoutTest, OddHeadersAndTablesAreRefused) {
    const PeImage base = WithTable(false, 64);
    const std::size_t end = base.bytes.size();
    const std::size_t table = end - 64;
    struct Case {
        const char* name;
        std::function<void(PeImage&)> alter;
    };
    const Case cases[] = {
        {"only the DOS signature", [](PeImage& pe) { pe.bytes.resize(0x30); }},
        {"PE header beyond the first bytes",
         [](PeImage& pe) { PutLe(pe.bytes, 0x3C, kPeHeadBytes - 8, 4); }},
        {"PE header offset near 4 GiB", [](PeImage& pe) { PutLe(pe.bytes, 0x3C, 0xFFFFFFF8u, 4); }},
        {"no PE signature", [](PeImage& pe) { pe.bytes[PeImage::kPeAt + 1] = 'X'; }},
        {"unknown optional header magic",
         [](PeImage& pe) { PutLe(pe.bytes, PeImage::kOptionalAt, 0x107, 2); }},
        {"optional header too short for the directories",
         [](PeImage& pe) { PutLe(pe.bytes, PeImage::kPeAt + 20, 96 + 4 * 8, 2); }},
        {"optional header beyond the first bytes",
         [](PeImage& pe) { PutLe(pe.bytes, PeImage::kPeAt + 20, 0xFFFF, 2); }},
        {"no security directory", [](PeImage& pe) { PutLe(pe.bytes, pe.CountAt(), 4, 4); }},
        {"more directories than there are",
         [](PeImage& pe) { PutLe(pe.bytes, pe.CountAt(), 17, 4); }},
        {"table not at the end", [](PeImage& pe) { pe.bytes += std::string(8, '\0'); }},
        {"table shorter than the rest", [&](PeImage& pe) { pe.SetSecurityEntry(table, 56); }},
        {"table past the end", [&](PeImage& pe) { pe.SetSecurityEntry(table, 72); }},
        {"table starting outside the file", [&](PeImage& pe) { pe.SetSecurityEntry(end + 8, 64); }},
        {"size that wraps around", [&](PeImage& pe) { pe.SetSecurityEntry(table, 0xFFFFFFF8u); }},
        {"offset without a size", [&](PeImage& pe) { pe.SetSecurityEntry(table, 0); }},
        {"size without an offset", [&](PeImage& pe) { pe.SetSecurityEntry(0, 64); }},
        {"table not on an 8-byte boundary",
         [&](PeImage& pe) {
             pe.bytes.insert(table, 4, '\0');
             pe.SetSecurityEntry(table + 4, 60);
             pe.bytes.resize(table + 64);
         }},
        {"table over the headers", [&](PeImage& pe) { pe.SetSecurityEntry(0x40, end - 0x40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeImage pe = base;
        c.alter(pe);
        EXPECT_EQ(Read(pe.bytes).kind, PeKind::Malformed);
    }
    // The first bytes handed over can never be more than the file holds.
    EXPECT_EQ(Read(base.bytes, base.bytes.size() - 1).kind, PeKind::Malformed);
}

}  // namespace
}  // namespace zem::update::self_update
