#include "update/client_signature.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"

namespace zem::update {

void PrintTo(VerifyResult result, std::ostream* out) {
    *out << Describe(result);
}
void PrintTo(SignResult result, std::ostream* out) {
    *out << Describe(result);
}

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Keys are made straight with OpenSSL, not with the signing tool, so the tests do not
// depend on the code that writes them.
struct KeyPair {
    std::string pemPath;
    std::string publicHex;
};

std::string Pem(EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    char pass[] = "secret";
    PEM_write_bio_PrivateKey(bio.get(), key, cipher, reinterpret_cast<unsigned char*>(pass),
                             cipher ? 6 : 0, nullptr, nullptr);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string Hex(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}

KeyPair MakeKeyPair(const test::CardSandbox& card, const std::string& name) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
    card.Write(name, Pem(key.get()));
    return {name, Hex(raw, size)};
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

constexpr std::size_t kBlock = kSignatureBlockSize;

class ClientSignatureTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    // Writes `content` as `name` and signs it; the signed file's bytes.
    std::string Signed(const std::string& name, const std::string& content, std::uint32_t version,
                       const KeyPair& key) {
        card_.Write(name, content);
        EXPECT_EQ(SignClient(key.pemPath, name, version), SignResult::Signed);
        return card_.Read(name);
    }

    test::CardSandbox card_;
    KeyPair key_ = MakeKeyPair(card_, "key.pem");
    KeyPair otherKey_ = MakeKeyPair(card_, "other.pem");
};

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

TEST_F(ClientSignatureTest, ResigningReplacesTheBlock) {
    const std::string content = RandomBytes(4000, 4);
    Signed("zem.exe", content, 340, key_);
    ASSERT_EQ(SignClient(key_.pemPath, "zem.exe", 341), SignResult::Signed);
    std::string file = card_.Read("zem.exe");
    EXPECT_EQ(file.size(), content.size() + kBlock);
    EXPECT_EQ(file.substr(0, content.size()), content);
    EXPECT_EQ(ReadSignedVersion("zem.exe"), 341u);
    EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 341), VerifyResult::Authentic);

    // A new key takes over; the old one no longer matches.
    ASSERT_EQ(SignClient(otherKey_.pemPath, "zem.exe", 342), SignResult::Signed);
    EXPECT_EQ(card_.Read("zem.exe").size(), content.size() + kBlock);
    EXPECT_EQ(VerifyClient("zem.exe", otherKey_.publicHex, 342), VerifyResult::Authentic);
    EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 342), VerifyResult::BadSignature);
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

TEST_F(ClientSignatureTest, SignFailuresLeaveTheFileAlone) {
    KeyPtr ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    card_.Write("ec.pem", Pem(ec.get()));
    KeyPtr ed(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    card_.Write("encrypted.pem", Pem(ed.get(), EVP_aes_256_cbc()));
    card_.Write("garbage.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::string content = RandomBytes(2000, 6);
    card_.Write("zem.exe", content);
    card_.Write("empty.exe", "");
    card_.Write("block-only.exe", Signed("s.exe", "x", 340, key_).substr(1));

    struct Case {
        const char* key;
        const char* file;
        SignResult expected;
    };
    const Case cases[] = {
        {"missing.pem", "zem.exe", SignResult::KeyUnreadable},
        {"garbage.pem", "zem.exe", SignResult::KeyInvalid},
        {"ec.pem", "zem.exe", SignResult::KeyInvalid},
        {"encrypted.pem", "zem.exe", SignResult::KeyInvalid},
        {"key.pem", "missing.exe", SignResult::FileUnreadable},
        {"key.pem", "empty.exe", SignResult::EmptyFile},
        {"key.pem", "block-only.exe", SignResult::EmptyFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.file);
        const bool existed = card_.Exists(c.file);
        const std::string before = existed ? card_.Read(c.file) : "";
        EXPECT_EQ(SignClient(c.key, c.file, 340), c.expected);
        EXPECT_EQ(card_.Exists(c.file), existed);
        if (existed) {
            EXPECT_EQ(card_.Read(c.file), before);
        }
        EXPECT_FALSE(card_.Exists(std::string(c.file) + ".signing"));
    }
}

TEST_F(ClientSignatureTest, WriteAndMoveFailuresKeepTheOriginal) {
    const std::string content = RandomBytes(70000, 7);
    for (platform::FileOp failing : {platform::FileOp::Open, platform::FileOp::Write,
                                     platform::FileOp::Close, platform::FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        card_.Write("zem.exe", content);
        platform::SetFileFaultHook([failing](platform::FileOp op, const std::string& path) {
            return op == failing && path.ends_with(".signing");
        });
        EXPECT_EQ(SignClient(key_.pemPath, "zem.exe", 340), SignResult::WriteFailed);
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(card_.Read("zem.exe"), content);
        EXPECT_FALSE(card_.Exists("zem.exe.signing"));
    }
}

}  // namespace
}  // namespace zem::update
