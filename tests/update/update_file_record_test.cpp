#include "update/list/update_file_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/record_bytes.h"

namespace zem::update {
namespace {

const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(UpdateFileRecordTest, SizeIsBigEndianInTheAnswerAndLittleEndianInVerDat) {
    std::string raw = test::RawRecord({.name = "Reports\\table.css",
                                       .sizeBytes = {0x00, 0x00, 0x01, 0x00},
                                       .version = "V1.02",
                                       .versionCheck = 7,
                                       .digestSeed = 0xF0});
    UpdateFileRecord record = DecodeRecord(Bytes(raw), SizeOrder::BigEndian);
    EXPECT_EQ(record.size, 256u);
    EXPECT_EQ(NameOf(record), "Reports\\table.css");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.version), 5), "V1.02");
    EXPECT_EQ(record.versionCheck, 7);
    EXPECT_EQ(record.digest[0], 0xF0);
    EXPECT_EQ(record.digest[15], 0xFF);

    std::string stored(kRecordBytes, '\x55');
    EncodeRecord(record, reinterpret_cast<std::uint8_t*>(stored.data()), SizeOrder::LittleEndian);
    EXPECT_EQ(stored.substr(248, 4), std::string("\x00\x01\x00\x00", 4));
    // Everything else stays byte for byte, the zero padding of the name included.
    EXPECT_EQ(stored.substr(0, 248), raw.substr(0, 248));
    EXPECT_EQ(stored.substr(252), raw.substr(252));
    EXPECT_EQ(DecodeRecord(Bytes(stored), SizeOrder::LittleEndian).size, 256u);
}

TEST(UpdateFileRecordTest, EveryByteSurvivesBothOrders) {
    std::string raw(kRecordBytes, '\0');
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>(i * 7 + 1);
    for (SizeOrder order : {SizeOrder::BigEndian, SizeOrder::LittleEndian}) {
        std::string back(kRecordBytes, '\0');
        EncodeRecord(DecodeRecord(Bytes(raw), order), reinterpret_cast<std::uint8_t*>(back.data()),
                     order);
        EXPECT_EQ(back, raw);
    }
    EXPECT_EQ(DecodeRecord(Bytes(raw), SizeOrder::BigEndian).size, 0xC9D0D7DEu);
    EXPECT_EQ(DecodeRecord(Bytes(raw), SizeOrder::LittleEndian).size, 0xDED7D0C9u);
}

TEST(UpdateFileRecordTest, NameNeedsItsZeroByte) {
    UpdateFileRecord longest = test::MakeRecord(std::string(kNameBytes - 1, 'a'), 1);
    EXPECT_TRUE(IsUsableName(longest));
    EXPECT_EQ(NameOf(longest).size(), kNameBytes - 1);

    UpdateFileRecord unterminated = test::MakeRecord(std::string(kNameBytes, 'a'), 1);
    EXPECT_FALSE(IsUsableName(unterminated));
    EXPECT_EQ(NameOf(unterminated).size(), kNameBytes);  // never reads into `size`
}

}  // namespace
}  // namespace zem::update
