// The zem-sign command as the vendor runs it: the real program, real files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "digest/block_index.h"
#include "tests/support/sandbox.h"
#include "tests/update/signed_catalog.h"
#include "update/signed_formats/catalog_manifest.h"
#include "update/signed_formats/client_signature.h"
#include "zem_build_settings.h"

namespace zem::tools {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ZemSignTest : public ::testing::Test {
  protected:
    // Runs zem-sign in the card folder; its output goes through files in the sandbox.
    Outcome ZemSign(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZEM_SIGN_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome run;
        int status = 0;
        if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
        run.out = card_.Read("out.txt");
        run.err = card_.Read("err.txt");
        return run;
    }

    test::CardSandbox card_;
};

TEST_F(ZemSignTest, KeygenSignVerifyRoundTrip) {
    Outcome keygen = ZemSign({"keygen", "vendor.pem", "vendor.hex"});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    EXPECT_EQ(fs::status("vendor.pem").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string publicHex = card_.Read("vendor.hex");
    EXPECT_EQ(publicHex.size(), 65u);

    const std::string client(10000, 'z');
    card_.Write("zem.exe", client);
    Outcome unsigned_ = ZemSign({"verify", "vendor.hex", "zem.exe"});
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_NE(unsigned_.err.find("not signed"), std::string::npos) << unsigned_.err;

    EXPECT_EQ(ZemSign({"sign", "vendor.pem", "zem.exe"}).exitCode, 0);
    Outcome verified = ZemSign({"verify", "vendor.hex", "zem.exe"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("signed version " ZEM_CLIENT_VERSION_TEXT), std::string::npos)
        << verified.out;

    EXPECT_EQ(ZemSign({"sign", "vendor.pem", "--version", "341", "zem.exe"}).exitCode, 0);
    verified = ZemSign({"verify", "vendor.hex", "zem.exe"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("signed version 341"), std::string::npos) << verified.out;
    EXPECT_EQ(card_.Read("zem.exe").size(),
              client.size() + update::self_update::kSignatureBlockSize);
    // What the tool signed, the program's own check accepts.
    EXPECT_EQ(update::self_update::VerifyClient("zem.exe", publicHex.substr(0, 64), 341),
              update::self_update::VerifyResult::Authentic);

    std::string altered = card_.Read("zem.exe");
    altered[5000] = 'y';
    card_.Write("zem.exe", altered);
    Outcome tampered = ZemSign({"verify", "vendor.hex", "zem.exe"});
    EXPECT_EQ(tampered.exitCode, 1);
    EXPECT_NE(tampered.err.find("does not match"), std::string::npos) << tampered.err;
}

TEST_F(ZemSignTest, KeygenNeverReplacesAKey) {
    ASSERT_EQ(ZemSign({"keygen", "a.pem", "a.hex"}).exitCode, 0);
    const std::string key = card_.Read("a.pem");
    Outcome again = ZemSign({"keygen", "a.pem", "b.hex"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
    EXPECT_EQ(card_.Read("a.pem"), key);
    EXPECT_FALSE(card_.Exists("b.hex"));

    // A file signed with another key fails against this one.
    ASSERT_EQ(ZemSign({"keygen", "c.pem", "c.hex"}).exitCode, 0);
    card_.Write("zem.exe", "client");
    ASSERT_EQ(ZemSign({"sign", "c.pem", "zem.exe"}).exitCode, 0);
    EXPECT_EQ(ZemSign({"verify", "a.hex", "zem.exe"}).exitCode, 1);
}

TEST_F(ZemSignTest, BadInputIsExplained) {
    ASSERT_EQ(ZemSign({"keygen", "k.pem", "k.hex"}).exitCode, 0);
    card_.Write("zem.exe", "client");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"stamp", "k.pem", "zem.exe"}, 2, "unknown command"},
        {{"keygen", "only.pem"}, 2, "usage"},
        {{"sign", "k.pem"}, 2, "usage"},
        {{"sign", "k.pem", "zem.exe", "--version"}, 2, "needs a number"},
        {{"sign", "k.pem", "zem.exe", "--version", "3a"}, 2, "whole number"},
        {{"sign", "k.pem", "zem.exe", "--version", "0"}, 2, "whole number"},
        {{"sign", "k.pem", "zem.exe", "--version", "4294967296"}, 2, "whole number"},
        {{"verify", "k.hex"}, 2, "usage"},
        {{"sign", "missing.pem", "zem.exe"}, 1, "missing.pem: the private key file cannot be read"},
        {{"sign", "k.hex", "zem.exe"}, 1, "k.hex: the private key is not"},
        {{"sign", "k.pem", "missing.exe"}, 1, "missing.exe: the file to sign cannot be read"},
        {{"verify", "missing.hex", "zem.exe"}, 1, "missing.hex: the public key file cannot"},
        {{"verify", "k.pem", "zem.exe"}, 1, "public key is not"},
        {{"verify", "k.hex", "missing.exe"}, 1, "cannot be read"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Outcome run = ZemSign(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(card_.Read("zem.exe"), "client");
}

// The key pair that configure made: what it signs, this build trusts.
TEST_F(ZemSignTest, DevelopmentKeyMatchesTheBuildSetting) {
    if (std::string(ZEM_DEV_SIGNING_KEY_FILE).empty()) GTEST_SKIP() << "built with a vendor key";
    card_.Write("new_zem.exe", std::string(3000, 'n'));
    ASSERT_EQ(ZemSign({"sign", ZEM_DEV_SIGNING_KEY_FILE, "new_zem.exe"}).exitCode, 0);
    EXPECT_EQ(update::self_update::VerifyClient("new_zem.exe", ZEM_UPDATE_PUBLIC_KEY,
                                                update::self_update::kClientVersionNumber),
              update::self_update::VerifyResult::Authentic);
    EXPECT_EQ(ZemSign({"verify", ZEM_DEV_PUBLIC_KEY_HEX_FILE, "new_zem.exe"}).exitCode, 0);
}

// The vendor's catalog flow: sign the folder, check it, notice every later change, and never
// sign a version that does not grow.
TEST_F(ZemSignTest, CatalogSignAndVerify) {
    ASSERT_EQ(ZemSign({"keygen", "vendor.pem", "vendor.hex"}).exitCode, 0);
    const std::string engine = "engine calibration v2";
    card_.Write("cat/card/Data/engine.bin", engine);
    card_.Write("cat/card/readme.txt", "hello");
    card_.Write("cat/client/zem.exe", "client bytes");
    card_.Write("cat/client/version", "341\n");

    Outcome signing =
        ZemSign({"catalog", "vendor.pem", "cat", "--version", "4", "--expires", "30"});
    ASSERT_EQ(signing.exitCode, 0) << signing.err;
    const std::string text = card_.Read("cat/manifest.txt");
    EXPECT_TRUE(text.starts_with("zem catalog manifest 1\ncatalog-version 4\ncreated "));
    EXPECT_NE(text.find("\nclient 341 " + update::Sha256Hex(test::Sha256Of("client bytes")) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nfiles 2\nfile " + std::to_string(engine.size()) + " " +
                        update::Sha256Hex(test::Sha256Of(engine)) + " Data\\engine.bin\n"),
              std::string::npos);
    Outcome verified = ZemSign({"catalog-verify", "vendor.hex", "cat"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;

    struct Change {
        const char* path;
        const char* bytes;
        const char* reported;
    };
    for (const Change& c : {
             Change{"cat/card/readme.txt", "HELLO", "changed since it was signed: readme.txt"},
             Change{"cat/card/Maps/new.bin", "new", "not in the manifest: Maps\\new.bin"},
             Change{"cat/client/zem.exe", "other", "client/ does not match"},
         }) {
        const std::string before = card_.Exists(c.path) ? card_.Read(c.path) : "";
        card_.Write(c.path, c.bytes);
        Outcome changed = ZemSign({"catalog-verify", "vendor.hex", "cat"});
        EXPECT_EQ(changed.exitCode, 1) << c.path;
        EXPECT_NE(changed.err.find(c.reported), std::string::npos) << changed.err;
        if (before.empty()) {
            std::filesystem::remove(card_.Root() / c.path);
        } else {
            card_.Write(c.path, before);
        }
    }
    EXPECT_EQ(ZemSign({"catalog-verify", "vendor.hex", "cat"}).exitCode, 0);
    // The signature's last digit changed (to another digit whatever it was).
    const char last = text[text.size() - 2];
    card_.Write("cat/manifest.txt",
                text.substr(0, text.size() - 2) + (last == '0' ? "1\n" : "0\n"));
    EXPECT_EQ(ZemSign({"catalog-verify", "vendor.hex", "cat"}).exitCode, 1);

    Outcome again = ZemSign({"catalog", "vendor.pem", "cat", "--version", "4", "--expires", "30"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("must grow"), std::string::npos) << again.err;
    EXPECT_EQ(ZemSign({"catalog", "vendor.pem", "cat", "--version", "5"}).exitCode, 2);
    EXPECT_EQ(
        ZemSign({"catalog", "vendor.pem", "cat", "--version", "0", "--expires", "3"}).exitCode, 2);
}

// The block indexes' digests go into the manifest's appendix, bound to the manifest by its
// SHA-256; manifest.txt itself keeps format 1 as the present program reads it.
TEST_F(ZemSignTest, CatalogSignsTheBlockIndexesInAnAppendix) {
    ASSERT_EQ(ZemSign({"keygen", "vendor.pem", "vendor.hex"}).exitCode, 0);
    std::string map(digest::kMinIndexedFileBytes + 5000, '\0');
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<char>(i * 7 + i / 4096);
    card_.Write("cat/card/Maps/map.bin", map);
    card_.Write("cat/card/readme.txt", "hello");
    ASSERT_EQ(
        ZemSign({"catalog", "vendor.pem", "cat", "--version", "4", "--expires", "30"}).exitCode, 0);

    digest::BlockIndexBuilder builder(map.size());
    builder.Update(map.data(), map.size());
    const std::string manifest = card_.Read("cat/manifest.txt");
    const std::string appendix = card_.Read("cat/manifest-blocks.txt");
    EXPECT_EQ(manifest.find("index"), std::string::npos);
    EXPECT_TRUE(appendix.starts_with(
        "zem catalog blocks 1\nmanifest " + update::Sha256Hex(test::Sha256Of(manifest)) +
        "\nindexes 1\nindex " + update::Sha256Hex(test::Sha256Of(*builder.Finish())) +
        " Maps\\map.bin\nsignature "))
        << appendix;
    EXPECT_EQ(ZemSign({"catalog-verify", "vendor.hex", "cat"}).exitCode, 0);

    struct Case {
        const char* what;
        std::string appendix;
        const char* reported;
    };
    const char last = appendix[appendix.size() - 2];
    const std::string forged =
        appendix.substr(0, appendix.size() - 2) + (last == '0' ? "1\n" : "0\n");
    for (const Case& c : {Case{"a signature that does not verify", forged, "manifest-blocks.txt"},
                          Case{"none", "", "manifest-blocks.txt"}}) {
        SCOPED_TRACE(c.what);
        card_.Write("cat/manifest-blocks.txt", c.appendix);
        Outcome verified = ZemSign({"catalog-verify", "vendor.hex", "cat"});
        EXPECT_EQ(verified.exitCode, 1);
        EXPECT_NE(verified.err.find(c.reported), std::string::npos) << verified.err;
    }
    // The appendix of an earlier manifest is not this one's.
    card_.Write("cat/manifest-blocks.txt", appendix);
    ASSERT_EQ(
        ZemSign({"catalog", "vendor.pem", "cat", "--version", "5", "--expires", "30"}).exitCode, 0);
    card_.Write("cat/manifest-blocks.txt", appendix);
    EXPECT_EQ(ZemSign({"catalog-verify", "vendor.hex", "cat"}).exitCode, 1);

    ASSERT_EQ(
        ZemSign({"catalog", "vendor.pem", "cat", "--version", "6", "--expires", "30"}).exitCode, 0);
    map[1000] ^= 1;
    card_.Write("cat/card/Maps/map.bin", map);
    Outcome changed = ZemSign({"catalog-verify", "vendor.hex", "cat"});
    EXPECT_NE(changed.err.find("block index not as signed: Maps\\map.bin"), std::string::npos)
        << changed.err;
}

// Names that become one file on a card, or that the program refuses, are refused before a
// manifest is signed, naming both; nothing is written.
TEST_F(ZemSignTest, CatalogNamesOneCardCannotHoldApartAreRefused) {
    ASSERT_EQ(ZemSign({"keygen", "vendor.pem", "vendor.hex"}).exitCode, 0);
    struct Case {
        std::vector<const char*> paths;  // below cat/card/
        const char* reported;
    };
    const std::vector<Case> cases = {
        {{"Data/x.txt", "Data/X.txt"}, "both Data\\X.txt and Data\\x.txt"},
        {{"y.txt", "y.txt."}, "both y.txt and y.txt."},
        {{"z.txt", "z.txt "}, "both z.txt and z.txt "},
        {{"Maps/a.bin", "maps./A.BIN"}, "both Maps\\a.bin and maps.\\A.BIN"},
        {{"\xc3\xa9t\xc3\xa9.txt", "\xc3\x89T\xc3\x89.TXT"}, "both \xc3\x89T\xc3\x89.TXT and"},
        {{"zem.exe"}, "refuses the card name zem.exe"},
        {{"Data/CON.txt"}, "refuses the card name Data\\CON.txt"},
        {{"a:b.txt"}, "refuses the card name a:b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        std::filesystem::remove_all(card_.Root() / "cat");
        card_.Write("cat/card/readme.txt", "hello");
        for (const char* path : c.paths) card_.Write(std::string("cat/card/") + path, path);
        Outcome signing =
            ZemSign({"catalog", "vendor.pem", "cat", "--version", "1", "--expires", "30"});
        EXPECT_EQ(signing.exitCode, 1);
        EXPECT_NE(signing.err.find(c.reported), std::string::npos) << signing.err;
        EXPECT_FALSE(card_.Exists("cat/manifest.txt"));
    }
}

}  // namespace
}  // namespace zem::tools
