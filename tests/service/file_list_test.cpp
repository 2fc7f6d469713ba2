// The file-list answer as the tools receive it, checked byte for byte against records laid
// out here from the format's offsets, with digests from RFC 1321 and from md5sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string Md5sumOf(const fs::path& path) {
    std::string command = "md5sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char hex[33] = {};
    size_t got = pipe ? std::fread(hex, 1, 32, pipe) : 0;
    if (pipe) ::pclose(pipe);
    return got == 32 ? std::string(hex, 32) : std::string();
}

// One 284-byte record: name at 0, size big-endian at 248, version at 252, check at 267,
// digest at 268.
std::string Record(const std::string& name, uint32_t size, const std::string& version,
                   uint8_t versionCheck, const std::string& digestHex) {
    std::string record(284, '\0');
    std::memcpy(&record[0], name.data(), name.size());
    record[248] = static_cast<char>(size >> 24);
    record[249] = static_cast<char>(size >> 16);
    record[250] = static_cast<char>(size >> 8);
    record[251] = static_cast<char>(size);
    std::memcpy(&record[252], version.data(), version.size());
    record[267] = static_cast<char>(versionCheck);
    std::string digest = FromHex(digestHex);
    std::memcpy(&record[268], digest.data(), 16);
    return record;
}

class FileListTest : public ServiceTest {};

TEST_F(FileListTest, ListMatchesTheCatalogByteForByte) {
    AddCardFile("Support\\lang\\en.txt", "abc");
    AddCardFile("Reports\\table.css", "");
    AddCardFile("a.bin", "message digest");
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
    AddCardFile("Zeta\\big.bin", big);
    // Neither can be listed: a backslash inside a name, a name past the field's 248 bytes.
    WriteFile(Catalog() / "card" / "bad\\name.txt", "x");
    WriteFile(Catalog() / "card" / std::string(250, 'n'), "x");
    WriteFile(Catalog() / "catalog.tsv",
              "# versions\nSupport/lang/en.txt\t1.2.0\t1\r\na.bin\t123456789012345\t7\n");
    AddAccount("SN1", "good1", true);
    StartService();

    auto client = NewClient();
    HttpReply reply = Login(*client, "SN1", "good1");
    ASSERT_EQ(CURLE_OK, reply.result);
    ASSERT_EQ(4u + 4 * 284, reply.body.size());

    std::string expected =
        std::string("\x00\x04", 2) +
        Record("Reports\\table.css", 0, "", 0, "d41d8cd98f00b204e9800998ecf8427e") +
        Record("Support\\lang\\en.txt", 3, "1.2.0", 1, "900150983cd24fb0d6963f7d28e17f72") +
        Record("Zeta\\big.bin", 70000, "", 0, Md5sumOf(Catalog() / "card" / "Zeta" / "big.bin")) +
        Record("a.bin", 14, "123456789012345", 7, "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ('L', reply.body[0]);
    EXPECT_EQ(expected, reply.body.substr(2));
    std::string log = ReadFile(LogFile());
    EXPECT_NE(std::string::npos, log.find("bad\\name.txt")) << log;
    EXPECT_NE(std::string::npos, log.find(std::string(250, 'n'))) << log;
}

TEST_F(FileListTest, SampleCatalogListsEveryFileWithItsMd5) {
    AddAccount("SN1", "good1", true);
    service_ = std::make_unique<ServiceProcess>(
        std::vector<std::string>{"--catalog", ZEM_SAMPLE_CATALOG, "--data", Data().string(),
                                 "--listen", "127.0.0.1:0"},
        LogFile());
    ASSERT_NE(0, service_->Port()) << ReadFile(LogFile());
    auto client = NewClient();
    std::string list = Login(*client, "SN1", "good1").body;
    ASSERT_GE(list.size(), 4u);
    size_t count = (static_cast<uint8_t>(list[2]) << 8) | static_cast<uint8_t>(list[3]);
    ASSERT_EQ(4 + count * 284, list.size());

    fs::path card = fs::path(ZEM_SAMPLE_CATALOG) / "card";
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(card))
        files += entry.is_regular_file();
    EXPECT_EQ(files, count);
    std::string previous;
    for (size_t i = 0; i < count; ++i) {
        const char* record = list.data() + 4 + i * 284;
        std::string name(record);
        EXPECT_LT(previous, name) << "records are sorted by name";
        previous = name;
        std::string native = name;
        for (char& c : native) c = c == '\\' ? '/' : c;
        uint32_t size = (static_cast<uint32_t>(static_cast<uint8_t>(record[248])) << 24) |
                        (static_cast<uint8_t>(record[249]) << 16) |
                        (static_cast<uint8_t>(record[250]) << 8) |
                        static_cast<uint8_t>(record[251]);
        EXPECT_EQ(fs::file_size(card / native), size) << name;
        EXPECT_EQ(FromHex(Md5sumOf(card / native)), std::string(record + 268, 16)) << name;
    }
}

}  // namespace
}  // namespace zem::test
