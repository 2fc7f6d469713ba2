#include "update/signed_formats/client_signature.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/tools/signing_fixture.h"

namespace zem::update::self_update {

void PrintTo(VerifyResult result, std::ostream* out) {
    *out << Describe(result);
}

namespace {

using test::ClientSignatureTest;
using test::kBlock;
using test::KeyPair;
using test::KeyPtr;
using test::RandomBytes;

TEST_F(ClientSignatureTest, VerifyCases) {
    const std::string content = RandomBytes(3000, 1);
    const std::string signed340 = Signed("a.exe", content, 340, key_);
    const std::string otherBlock = Signed("b.exe", RandomBytes(3000, 2), 340, key_).substr(3000);
    auto flip = [](std::size_t at) {
        return [at](std::string& f) { f[at] = static_cast<char>(f[at] ^ 0x01); };
    };
    const std::size_t block = content.size();

    struct Case {
        const char* name;
        std::uint32_t version;  // 0: the content stays unsigned
        std::function<void(std::string&)> alter;
        bool otherKey;
        std::uint32_t minimum;
        VerifyResult expected;
    };
    const Case cases[] = {
        {"signed", 340, nullptr, false, 340, VerifyResult::Authentic},
        {"higher version than the minimum", 341, nullptr, false, 340, VerifyResult::Authentic},
        {"lower version than the minimum", 339, nullptr, false, 340, VerifyResult::Rollback},
        {"first byte flipped", 340, flip(0), false, 340, VerifyResult::BadSignature},
        {"middle byte flipped", 340, flip(1500), false, 340, VerifyResult::BadSignature},
        {"last content byte flipped", 340, flip(block - 1), false, 340, VerifyResult::BadSignature},
        {"magic flipped", 340, flip(block + 1), false, 340, VerifyResult::NotSigned},
        {"format version changed", 340, flip(block + 8), false, 340, VerifyResult::NotSigned},
        {"version raised past the minimum", 339, [&](std::string& f) { f[block + 13] = 0x7F; },
         false, 340, VerifyResult::BadSignature},
        {"signature byte flipped", 340, flip(block + 40), false, 340, VerifyResult::BadSignature},
        {"last byte flipped", 340, flip(block + kBlock - 1), false, 340,
         VerifyResult::BadSignature},
        {"block missing", 0, nullptr, false, 340, VerifyResult::NotSigned},
        {"block truncated by one byte", 340, [](std::string& f) { f.pop_back(); }, false, 340,
         VerifyResult::NotSigned},
        {"signature cut off", 340, [&](std::string& f) { f.resize(block + 16); }, false, 340,
         VerifyResult::NotSigned},
        {"byte appended after the block", 340, [](std::string& f) { f += 'x'; }, false, 340,
         VerifyResult::NotSigned},
        {"wrong key", 340, nullptr, true, 340, VerifyResult::BadSignature},
        {"block of another file", 340, [&](std::string& f) { f = content + otherBlock; }, false,
         340, VerifyResult::BadSignature},
        {"empty file", 340, [](std::string& f) { f.clear(); }, false, 0, VerifyResult::NotSigned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.version == 0     ? content
                           : c.version == 340 ? signed340
                                              : Signed("v.exe", content, c.version, key_);
        if (c.alter) c.alter(file);
        card_.Write("new_zem.exe", file);
        const KeyPair& key = c.otherKey ? otherKey_ : key_;
        EXPECT_EQ(VerifyClient("new_zem.exe", key.publicHex, c.minimum), c.expected);
    }
}

// The block's bytes are a contract between the signing tool and every program build, so
// they are checked against the layout computed here with OpenSSL alone.
TEST_F(ClientSignatureTest, BlockHasTheDocumentedLayout) {
    const std::string content = RandomBytes(5000, 3);
    const std::string file = Signed("zem.exe", content, 0x01020304, key_);
    ASSERT_EQ(file.size(), content.size() + kBlock);
    EXPECT_EQ(file.substr(0, content.size()), content);
    const std::string header = file.substr(content.size(), 16);
    EXPECT_EQ(header, std::string("\x7FZEMSIG\n\x01\0\0\0\x04\x03\x02\x01", 16));

    std::array<unsigned char, 64> digest{};
    const std::string signedPart = content + header;
    EVP_Digest(signedPart.data(), signedPart.size(), digest.data(), nullptr, EVP_sha512(), nullptr);
    std::string message = header + std::string(digest.begin(), digest.end());

    std::vector<unsigned char> raw(32);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] =
            static_cast<unsigned char>(std::stoi(key_.publicHex.substr(2 * i, 2), nullptr, 16));
    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()),
               EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
    const std::string signature = file.substr(content.size() + 16);
    EXPECT_EQ(
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()),
        1);
}

// The file is streamed through a fixed buffer: sizes where the block straddles, starts or
// ends at a buffer boundary must behave like any other.
TEST_F(ClientSignatureTest, SizesAroundTheReadBuffer) {
    const std::size_t chunk = 64 * 1024;
    for (std::size_t size :
         {std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, chunk - kBlock - 1, chunk - kBlock,
          chunk - 1, chunk, chunk + 1, chunk + kBlock, 3 * chunk + 17}) {
        SCOPED_TRACE(size);
        const std::string content = RandomBytes(size, static_cast<unsigned>(size));
        std::string file = Signed("zem.exe", content, 341, key_);
        EXPECT_EQ(file.size(), size + kBlock);
        std::uint32_t version = 0;
        EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 340, &version), VerifyResult::Authentic);
        EXPECT_EQ(version, 341u);
        EXPECT_EQ(ReadSignedVersion("zem.exe"), 341u);
        file[size - 1] = static_cast<char>(file[size - 1] ^ 0x80);
        card_.Write("zem.exe", file);
        EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 340), VerifyResult::BadSignature);
    }
}

TEST_F(ClientSignatureTest, UnreadableFilesAndBadKeys) {
    Signed("zem.exe", RandomBytes(100, 5), 340, key_);
    EXPECT_EQ(VerifyClient("missing.exe", key_.publicHex, 340), VerifyResult::Unreadable);
    EXPECT_EQ(ReadSignedVersion("missing.exe"), std::nullopt);

    platform::SetFileFaultHook(
        [](platform::FileOp op, const std::string&) { return op == platform::FileOp::Read; });
    EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 340), VerifyResult::Unreadable);
    platform::SetFileFaultHook(nullptr);

    std::string upper = key_.publicHex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(VerifyClient("zem.exe", upper, 340), VerifyResult::Authentic);
    const std::string bad[] = {"", key_.publicHex.substr(1), key_.publicHex + "0",
                               "g" + key_.publicHex.substr(1), " " + key_.publicHex.substr(1)};
    for (const std::string& key : bad) {
        SCOPED_TRACE(key);
        EXPECT_EQ(VerifyClient("zem.exe", key, 340), VerifyResult::BadKey);
    }
}

}  // namespace
}  // namespace zem::update::self_update
