#include "digest/hash_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "digest/md5.h"
#include "digest/sha256.h"

namespace zem::digest {
namespace {

template <typename Digest>
std::string Hex(const Digest& digest) {
    std::string hex;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// Fed in pieces of `piece` bytes, so that the state carried between updates counts.
template <typename Hash>
std::string HexOf(const std::string& bytes, std::size_t piece) {
    Hash hash;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        EXPECT_TRUE(hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at)));
    }
    const auto digest = hash.Final();
    return digest ? Hex(*digest) : "(none)";
}

// Both algorithms go through the one wrapper: each must give its own digest of the known texts.
TEST(HashStreamTest, EachAlgorithmGivesItsKnownDigestHoweverItIsFed) {
    const std::string million(1000000, 'a');
    struct Case {
        const std::string* bytes;
        std::string md5, sha256;
    };
    const std::string empty, abc = "abc";
    const Case cases[] = {
        {&empty, "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {&abc, "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {&million, "7707d6ae4e027c70eea2a935c2296f21",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{1} << 20}) {
            if (piece == 1 && c.bytes->size() > 1000) continue;
            SCOPED_TRACE(std::to_string(c.bytes->size()) + " bytes in pieces of " +
                         std::to_string(piece));
            EXPECT_EQ(HexOf<Md5Hash>(*c.bytes, piece), c.md5);
            EXPECT_EQ(HexOf<Sha256Hash>(*c.bytes, piece), c.sha256);
        }
    }
}

TEST(HashStreamTest, TheDigestIsGivenOnceAndNothingChangesAfterIt) {
    Sha256Hash hash;
    ASSERT_TRUE(hash.Update("abc", 3));
    ASSERT_TRUE(hash.Final());
    EXPECT_FALSE(hash.Update("abc", 3));
    EXPECT_FALSE(hash.Final());
}

}  // namespace
}  // namespace zem::digest
