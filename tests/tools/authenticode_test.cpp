// The vendor's release order with the real tools: zem-sign first, then Authenticode with
// osslsigncode (a throw-away self-signed certificate made with the openssl command). Both
// signatures must hold, and the client's check must still catch every change.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/signing_fixture.h"
#include "tests/update/pe_fixture.h"
#include "tools/client_signing.h"
#include "tools/pe_checksum.h"
#include "update/signed_formats/client_signature.h"

namespace zem::update::self_update {
void PrintTo(VerifyResult result, std::ostream* out) {
    *out << Describe(result);
}
}  // namespace zem::update::self_update

namespace zem::tools {

void PrintTo(SignResult result, std::ostream* out);  // beside the signing tests

namespace {

using test::GetLe;
using test::kBlock;
using test::PutLe;
using update::self_update::VerifyClient;
using update::self_update::VerifyResult;

class AuthenticodeTest : public test::ClientSignatureTest {
  protected:
    // Runs a program found on PATH with its output in run.log; its exit status, -1 when it
    // could not be started.
    int Run(std::vector<std::string> argv) {
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "run.log", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        int spawned = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    std::string Log() { return card_.Read("run.log"); }

    void SetUp() override {
        ASSERT_EQ(
            Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                 "vendor.key", "-out", "vendor.crt", "-days", "2", "-subj", "/CN=Test Vendor"}),
            0)
            << Log();
    }

    // A small Windows program: built with the MinGW compiler when it is installed, otherwise
    // the hand-made image.
    std::string Program() {
        card_.Write("main.c", "int main(void) { return 0; }\n");
        if (Run({"i686-w64-mingw32-gcc-posix", "-Os", "-s", "-o", "built.exe", "main.c"}) == 0)
            return card_.Read("built.exe");
        return test::MakePe(false, 0x800).bytes;
    }

    int Authenticode(const std::string& in, const std::string& out) {
        platform::DeleteFileAt(out);  // osslsigncode never overwrites
        return Run({"osslsigncode", "sign", "-certs", "vendor.crt", "-key", "vendor.key", "-n",
                    "zem", "-in", in, "-out", out});
    }

    // zem-sign, then Authenticode: the file as the vendor publishes it.
    std::string BothSigned(const std::string& program) {
        Signed("zem.exe", program, 341, key_);
        EXPECT_EQ(Authenticode("zem.exe", "release.exe"), 0) << Log();
        return card_.Read("release.exe");
    }

    // The header checksum of `file` as an independent PE parser reads and computes it: "stored
    // computed" in run.log.
    std::string PefileChecksums(const std::string& file) {
        const char* script =
            "import pefile, sys\n"
            "pe = pefile.PE(sys.argv[1])\n"
            "print(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())\n";
        EXPECT_EQ(Run({"/usr/bin/python3", "-c", script, file}), 0) << Log();
        return Log();
    }

    std::uint32_t SecurityEntryAt(const std::string& file) {
        return static_cast<std::uint32_t>(GetLe(file, 0x3C, 4)) + 24 + 96 + 32;
    }
};

TEST_F(AuthenticodeTest, BothSignaturesHold) {
    const std::string program = Program();
    // A program not ending on an 8-byte boundary is padded so that no padding of Authenticode
    // comes between the block and the table.
    for (const std::string& content : {program, program + "abc"}) {
        SCOPED_TRACE(content.size());
        const std::string zemSigned = Signed("zem.exe", content, 341, key_);
        EXPECT_EQ(zemSigned.size() % 8, 0u);
        EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 341), VerifyResult::Authentic);

        ASSERT_EQ(Authenticode("zem.exe", "release.exe"), 0) << Log();
        const std::string release = card_.Read("release.exe");
        EXPECT_GT(release.size(), zemSigned.size());
        EXPECT_EQ(Run({"osslsigncode", "verify", "-CAfile", "vendor.crt", "-in", "release.exe"}), 0)
            << Log();
        std::uint32_t version = 0;
        EXPECT_EQ(VerifyClient("release.exe", key_.publicHex, 341, &version),
                  VerifyResult::Authentic);
        EXPECT_EQ(version, 341u);
        EXPECT_EQ(update::self_update::ReadSignedVersion("release.exe"), 341u);
        EXPECT_EQ(VerifyClient("release.exe", otherKey_.publicHex, 0), VerifyResult::BadSignature);
    }
}

TEST_F(AuthenticodeTest, EveryChangeIsCaught) {
    const std::string release = BothSigned(Program());
    const std::size_t entry = SecurityEntryAt(release);
    const std::size_t table = static_cast<std::size_t>(GetLe(release, entry, 4));
    const std::size_t tableSize = static_cast<std::size_t>(GetLe(release, entry + 4, 4));
    ASSERT_EQ(table + tableSize, release.size());
    const std::size_t block = table - kBlock;
    const std::size_t checksum = static_cast<std::size_t>(GetLe(release, 0x3C, 4)) + 24 + 64;

    auto flip = [](std::size_t at) {
        return [at](std::string& f) { f[at] = static_cast<char>(f[at] ^ 0x01); };
    };
    auto entryTo = [entry](std::uint64_t offset, std::uint64_t size) {
        return [=](std::string& f) {
            PutLe(f, entry, offset, 4);
            PutLe(f, entry + 4, size, 4);
        };
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> alter;
        VerifyResult expected;
    };
    const Case cases[] = {
        {"unchanged", nullptr, VerifyResult::Authentic},
        {"header checksum rewritten", flip(checksum), VerifyResult::Authentic},
        {"program byte", flip(block / 2), VerifyResult::BadSignature},
        {"first header byte after the entry", flip(entry + 8), VerifyResult::BadSignature},
        {"last program byte", flip(block - 1), VerifyResult::BadSignature},
        {"block magic", flip(block + 2), VerifyResult::NotSigned},
        {"block version", flip(block + 12), VerifyResult::BadSignature},
        {"block signature", flip(block + 50), VerifyResult::BadSignature},
        {"table not at the end", [](std::string& f) { f += std::string(8, '\0'); },
         VerifyResult::BadLayout},
        {"file cut inside the table", [](std::string& f) { f.resize(f.size() - 8); },
         VerifyResult::BadLayout},
        {"entry pointing outside the file", entryTo(release.size() + 8, tableSize),
         VerifyResult::BadLayout},
        {"entry larger than the file", entryTo(table, tableSize + 8), VerifyResult::BadLayout},
        {"table covering the block", entryTo(table - kBlock, tableSize + kBlock),
         VerifyResult::NotSigned},
        {"table over the headers", entryTo(8, release.size() - 8), VerifyResult::BadLayout},
        {"entry cleared", entryTo(0, 0), VerifyResult::NotSigned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = release;
        if (c.alter) c.alter(file);
        card_.Write("new_zem.exe", file);
        EXPECT_EQ(VerifyClient("new_zem.exe", key_.publicHex, 340), c.expected);
    }
}

TEST_F(AuthenticodeTest, TheHeaderChecksumFitsTheSignedFile) {
    const std::string built = Program();
    const std::string handMade = test::MakePe(false, 0x800).bytes;
    for (const std::string& content : {built, built + "abc", handMade, handMade + "x"}) {
        SCOPED_TRACE(content.size());
        const std::string zemSigned = Signed("zem.exe", content, 341, key_);
        const std::string checksums = PefileChecksums("zem.exe");
        const std::string stored = checksums.substr(0, checksums.find(' '));
        EXPECT_NE(stored, "0");
        EXPECT_EQ(checksums, stored + " " + stored + "\n");
        EXPECT_EQ(VerifyClient("zem.exe", key_.publicHex, 341), VerifyResult::Authentic);
        EXPECT_FALSE(card_.Exists("zem.exe.signing"));
        EXPECT_FALSE(card_.Exists("zem.exe.checksum"));
    }
    // The sum itself on a program of odd size, which zem-sign's padding never leaves: the
    // last byte counts as a word of its own.
    const std::string odd = handMade + "x";
    card_.Write("odd.exe", odd);
    const update::self_update::ByteRange field{GetLe(odd, 0x3C, 4) + 24 + 64, 4};
    ASSERT_TRUE(CopyWithPeChecksum("odd.exe", "odd-stamped.exe", field));
    const std::string oddChecksums = PefileChecksums("odd-stamped.exe");
    const std::string oddStored = oddChecksums.substr(0, oddChecksums.find(' '));
    EXPECT_EQ(oddChecksums, oddStored + " " + oddStored + "\n");
    EXPECT_EQ(card_.Read("odd-stamped.exe").size(), odd.size());
    // A file that is not a program has no header to hold one: only the block is added.
    const std::string data(1001, 'd');
    EXPECT_EQ(Signed("data.bin", data, 341, key_).substr(0, data.size()), data);
}

TEST_F(AuthenticodeTest, TheWrongOrderIsRefused) {
    const std::string program = Program();
    card_.Write("zem.exe", program);
    ASSERT_EQ(Authenticode("zem.exe", "authenticode.exe"), 0) << Log();
    const std::string authenticodeOnly = card_.Read("authenticode.exe");
    EXPECT_EQ(SignClient(key_.pemPath, "authenticode.exe", 341), SignResult::AuthenticodeFirst);
    EXPECT_EQ(Run({ZEM_SIGN_PROGRAM, "sign", key_.pemPath, "authenticode.exe"}), 1);
    EXPECT_NE(Log().find("sign with zem-sign first, then with Authenticode"), std::string::npos)
        << Log();
    EXPECT_EQ(card_.Read("authenticode.exe"), authenticodeOnly);
    EXPECT_EQ(VerifyClient("authenticode.exe", key_.publicHex, 0), VerifyResult::NotSigned);

    // zem-sign again on a released file is refused the same way; on its own output it
    // replaces the block.
    const std::string release = BothSigned(program);
    EXPECT_EQ(SignClient(key_.pemPath, "release.exe", 342), SignResult::AuthenticodeFirst);
    EXPECT_EQ(card_.Read("release.exe"), release);
    const std::size_t zemSignedSize = card_.Read("zem.exe").size();
    EXPECT_EQ(SignClient(key_.pemPath, "zem.exe", 342), SignResult::Signed);
    EXPECT_EQ(card_.Read("zem.exe").size(), zemSignedSize);
    EXPECT_EQ(update::self_update::ReadSignedVersion("zem.exe"), 342u);
}

TEST_F(AuthenticodeTest, MalformedProgramsAreNotSigned) {
    std::string pe = Program();
    PutLe(pe, SecurityEntryAt(pe), pe.size() + 64, 4);
    PutLe(pe, SecurityEntryAt(pe) + 4, 64, 4);
    card_.Write("odd.exe", pe);
    EXPECT_EQ(SignClient(key_.pemPath, "odd.exe", 341), SignResult::MalformedProgram);
    EXPECT_EQ(card_.Read("odd.exe"), pe);
    EXPECT_FALSE(card_.Exists("odd.exe.signing"));
}

}  // namespace
}  // namespace zem::tools
