#include "digest/file_digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"

namespace zem::digest {
namespace {

// An independent one-shot digest of bytes in memory.
std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    Digest d{};
    std::copy(digest, digest + 16, d.begin());
    return DigestToHex(d);
}

class FileDigestTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
    test::CardSandbox card_;
};

TEST_F(FileDigestTest, Rfc1321TestSuite) {
    struct Case {
        std::string message;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        card_.Write("m.txt", c.message);
        Digest digest{};
        std::optional<std::string> hex = HashFile("m.txt", digest);
        ASSERT_TRUE(hex);
        EXPECT_EQ(*hex, c.hex);
        EXPECT_EQ(DigestToHex(digest), c.hex);
        EXPECT_EQ(QueryFileSize("m.txt"), static_cast<std::int64_t>(c.message.size()));
    }
}

TEST_F(FileDigestTest, SizesAtReadBoundaries) {
    for (std::size_t size : {std::size_t{1024}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                             std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        test::PatternBytes(0, bytes.data(), size);
        card_.Write("Data/big.bin", bytes);
        Digest digest{};
        std::optional<std::string> hex = HashFile("Data\\big.bin", digest);
        ASSERT_TRUE(hex);
        EXPECT_EQ(*hex, Md5Hex(bytes));
        EXPECT_EQ(QueryFileSize("Data\\big.bin"), static_cast<std::int64_t>(size));
    }
}

TEST_F(FileDigestTest, NonAsciiPathNamesTheSameFileForBoth) {
    const std::string path = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\caf\xC3\xA9.bin";
    card_.Write("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/caf\xC3\xA9.bin", "abc");
    Digest digest{};
    ASSERT_TRUE(HashFile(path, digest));
    EXPECT_EQ(DigestToHex(digest), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(QueryFileSize(path), 3);
}

TEST_F(FileDigestTest, FailuresLeaveTheDigestUntouched) {
    card_.Write("Folder/inside.bin", "x");
    card_.Write("present.bin", std::string(5000, 'p'));
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Read && path.ends_with("present.bin");
    });
    for (const char* path : {"missing.bin", "Folder", "present.bin", "bad\xFF.bin"}) {
        SCOPED_TRACE(path);
        Digest digest;
        digest.fill(0xAA);
        EXPECT_FALSE(HashFile(path, digest));
        Digest untouched;
        untouched.fill(0xAA);
        EXPECT_EQ(digest, untouched);
    }
    EXPECT_EQ(QueryFileSize("missing.bin"), -1);
    EXPECT_EQ(QueryFileSize("Folder"), -1);
}

TEST_F(FileDigestTest, SizedHashNeedsTheExactSize) {
    const std::string bytes(5000, 'q');
    card_.Write("sized.bin", bytes);
    card_.Write("Folder/inside.bin", "x");
    card_.Write("unreadable.bin", bytes);
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Read && path.ends_with("unreadable.bin");
    });
    struct Case {
        const char* path;
        std::int64_t size;
        bool hashed;
    };
    const Case cases[] = {
        {"sized.bin", 5000, true},       {"sized.bin", 4999, false},   {"sized.bin", 5001, false},
        {"sized.bin", -1, false},        {"missing.bin", 5000, false}, {"Folder", 0, false},
        {"unreadable.bin", 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.size));
        Digest digest;
        digest.fill(0xAA);
        EXPECT_EQ(HashFileOfSize(c.path, c.size, digest), c.hashed);
        if (c.hashed) {
            EXPECT_EQ(DigestToHex(digest), Md5Hex(bytes));
        } else {
            Digest untouched;
            untouched.fill(0xAA);
            EXPECT_EQ(digest, untouched);
        }
    }
}

TEST_F(FileDigestTest, PathsOverTheLimitAreRefused) {
    // A folder chain and a file name whose path counts exactly 1023 UTF-16 units; the
    // four-byte character at the end counts two.
    std::string folders;
    for (int i = 0; i < 4; ++i) folders += std::string(200, 'd' + i) + "/";
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string name(1023 - folders.size() - 2, 'f');
    const std::string fits = folders + name + emoji;
    const std::string tooLong = folders + name + "f" + emoji;
    card_.Write(fits, "abc");
    card_.Write(tooLong, "abc");

    Digest digest{};
    EXPECT_TRUE(HashFile(fits, digest));
    EXPECT_EQ(QueryFileSize(fits), 3);
    EXPECT_FALSE(HashFile(tooLong, digest));
    EXPECT_EQ(QueryFileSize(tooLong), -1);
}

// The judgement and the scans hash on threads that end after each file. Whatever a thread's
// reads leave behind must go with it cleanly: under the Windows C runtime a buffer kept for the
// thread's lifetime was freed at its end after its own storage, and the program crashed.
TEST_F(FileDigestTest, ThreadsThatHashAFileAndEndLeaveTheHeapWhole) {
    const std::size_t size = (std::size_t{2} << 20) + 5;
    std::string bytes(size, '\0');
    test::PatternBytes(7, bytes.data(), size);
    card_.Write("Data/big.bin", bytes);
    const std::string expected = Md5Hex(bytes);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::thread> threads;
        std::vector<std::string> hexes(4);
        for (std::string& hex : hexes) {
            threads.emplace_back([&hex, size] {
                Digest digest{};
                std::array<std::uint8_t, kSha256Bytes> sha{};
                if (HashFileOfSize("Data\\big.bin", size, digest, nullptr) &&
                    Sha256FileOfSize("Data\\big.bin", size, sha, nullptr)) {
                    hex = DigestToHex(digest);
                }
                // Small blocks freed as the thread ends, as the program's threads leave
                // them: the heap then hands out what a thread's storage held.
                std::vector<std::unique_ptr<char[]>> churn;
                for (int i = 0; i < 2000; ++i)
                    churn.push_back(std::make_unique<char[]>(4 + i % 13));
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const std::string& hex : hexes) ASSERT_EQ(hex, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace zem::digest
