// The manifest's text format: one spelling for every value, every line in its place, and the
// signature over exactly the bytes before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/update/signed_catalog.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::update::test {
namespace {

TEST(ManifestTimeTest, UtcTextAndSecondsAgree) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    for (const Case& c :
         {Case{"1970-01-01T00:00:00Z", 0}, Case{"2000-03-01T00:00:00Z", 951868800},
          Case{"2024-02-29T23:59:59Z", 1709251199}, Case{"2026-12-26T07:40:00Z", 1798270800}}) {
        EXPECT_EQ(ParseManifestTime(c.text), std::optional<std::int64_t>(c.seconds)) << c.text;
        EXPECT_EQ(FormatManifestTime(c.seconds), c.text);
    }
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-01-01T24:00:00Z",
                            "2024-01-01 00:00:00Z", "2024-01-01T00:00:00", "1969-12-31T23:59:59Z",
                            "2024-1-01T00:00:00Z"}) {
        EXPECT_FALSE(ParseManifestTime(bad).has_value()) << bad;
    }
}

class ManifestFormatTest : public ::testing::Test {
  protected:
    std::filesystem::path keys_ = zem::test::MakeTempFolder("zem-keys");
    zem::test::VendorKey key_ = zem::test::MakeVendorKey(keys_, "vendor.pem");

    CatalogManifest Sample() const {
        CatalogManifest manifest = zem::test::MakeManifest(12);
        manifest.client = ManifestClient{341, zem::test::Sha256Of("client")};
        zem::test::AddFile(manifest, "readme.txt", "hello");
        zem::test::AddFile(manifest, "Data\\a b.bin", "");
        return manifest;
    }
    // The sample's text with `from` replaced by `to`, signed again as it is then.
    std::string Resigned(const std::string& from, const std::string& to) const {
        std::string body = *ManifestBody(Sample());
        body.replace(body.find(from), from.size(), to);
        update::self_update::Signature signature{};
        EXPECT_EQ(tools::SignWithKeyFile(key_.pemPath, ManifestSignedMessage(body), signature),
                  tools::SignResult::Signed);
        return body + ManifestSignatureLine(signature.data());
    }
};

TEST_F(ManifestFormatTest, WhatIsSignedIsReadBack) {
    const std::string text = zem::test::Signed(key_, Sample());
    ManifestReading reading = ReadManifest(text, key_.publicHex);
    ASSERT_EQ(reading.fault, ManifestFault::None) << reading.detail;
    const CatalogManifest& read = *reading.manifest;
    EXPECT_EQ(read.catalogVersion, 12u);
    EXPECT_EQ(read.client->version, 341u);
    ASSERT_EQ(read.files.size(), 2u);
    // Sorted by bytes: "D" before "r"; a name may hold spaces.
    EXPECT_EQ(read.files[0].name, "Data\\a b.bin");
    EXPECT_EQ(read.files[0].size, 0u);
    ASSERT_NE(read.Find("readme.txt"), nullptr);
    EXPECT_EQ(read.Find("readme.txt")->sha256, zem::test::Sha256Of("hello"));
    EXPECT_EQ(read.Find("README.TXT"), nullptr);
}

TEST_F(ManifestFormatTest, EveryLineOutOfItsFormIsRefused) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const std::string helloSha = Sha256Hex(zem::test::Sha256Of("hello"));
    std::string upper = helloSha;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<Case> cases = {
        {"a leading zero", "catalog-version 12", "catalog-version 012"},
        {"version 0", "catalog-version 12", "catalog-version 0"},
        {"CR LF", "catalog-version 12\n", "catalog-version 12\r\n"},
        {"no such day", "\ncreated ", "\ncreated 2023-02-29T00:00:00Z\nx "},
        {"upper-case hex", helloSha, upper},
        {"a size over 32 bits", "file 5 ", "file 4294967296 "},
        {"a count that does not match", "files 2", "files 3"},
        {"names out of order", "readme.txt", "Aardvark.txt"},
        {"the same name twice", "readme.txt", "Data\\a b.bin"},
        {"a control character", "readme.txt", "read\tme.txt"},
        {"a line of its own kind", "files 2\n", "files 2\nnote hello\n"},
        {"two spaces", "file 5 ", "file 5  "},
    };
    for (const Case& c : cases) {
        const ManifestReading reading = ReadManifest(Resigned(c.from, c.to), key_.publicHex);
        EXPECT_EQ(reading.fault, ManifestFault::Malformed) << c.what;
        EXPECT_FALSE(reading.manifest.has_value()) << c.what;
    }
    const std::string good = zem::test::Signed(key_, Sample());
    EXPECT_EQ(ReadManifest(good + "\n", key_.publicHex).fault, ManifestFault::Malformed);
    EXPECT_EQ(ReadManifest("zem catalog manifest 2\n", key_.publicHex).fault,
              ManifestFault::NotAManifest);
    EXPECT_EQ(ReadManifest(good, "00").fault, ManifestFault::BadKey);
}

TEST_F(ManifestFormatTest, TheWriterRefusesWhatTheReaderWould) {
    CatalogManifest manifest = Sample();
    EXPECT_TRUE(ManifestBody(manifest).has_value());
    manifest.files.push_back(manifest.files.front());
    EXPECT_FALSE(ManifestBody(manifest).has_value());
    manifest = Sample();
    manifest.expires = manifest.created;
    EXPECT_FALSE(ManifestBody(manifest).has_value());
    manifest = Sample();
    manifest.files[0].name = std::string(kMaxManifestNameBytes + 1, 'a');
    EXPECT_FALSE(ManifestBody(manifest).has_value());
    manifest.files[0].name = std::string(kMaxManifestNameBytes, 'a');
    EXPECT_TRUE(ManifestBody(manifest).has_value());
}

}  // namespace
}  // namespace zem::update::test
