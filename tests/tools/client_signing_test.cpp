#include "tools/client_signing.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/tools/signing_fixture.h"
#include "update/signed_formats/client_signature.h"

namespace zem::tools {

void PrintTo(SignResult result, std::ostream* out) {
    *out << Describe(result);
}

namespace {

using test::ClientSignatureTest;
using test::kBlock;
using test::KeyPtr;
using test::Pem;
using test::RandomBytes;
using update::self_update::ReadSignedVersion;
using update::self_update::VerifyClient;
using update::self_update::VerifyResult;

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
}  // namespace zem::tools
