// Catalogs that no card can take whole are refused when they are loaded: a name the program
// refuses, or two names that one card folder cannot hold apart. The service's rules are its
// own copy; here they are held to the program's.
#include "service/catalog/card_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "service/catalog/catalog.h"
#include "tests/support/sandbox.h"
#include "update/list/card_name_key.h"
#include "update/list/card_path_check.h"
#include "update/list/program_files.h"

namespace zem::service {
namespace {

namespace fs = std::filesystem;

TEST(CardNamesTest, ALoadOfNamesOneCardCannotHoldIsRefusedNamingBoth) {
    struct Case {
        std::vector<std::string> paths;  // below card/
        std::string error;               // "" when the load succeeds
    };
    const std::vector<Case> cases = {
        {{"readme.txt", "Data/x.txt", "Data/y.txt"}, ""},
        {{"Data/x.txt", "Data/X.txt"}, "one card cannot hold both Data\\X.txt and Data\\x.txt"},
        {{"y.txt", "y.txt."}, "one card cannot hold both y.txt and y.txt."},
        {{"z.txt", "z.txt "}, "one card cannot hold both z.txt and z.txt "},
        {{"Maps/a.bin", "maps./A.BIN"}, "one card cannot hold both Maps\\a.bin and maps.\\A.BIN"},
        {{"\xc3\xa9t\xc3\xa9.txt", "\xc3\x89T\xc3\x89.TXT"},
         "one card cannot hold both \xc3\x89T\xc3\x89.TXT and \xc3\xa9t\xc3\xa9.txt"},
        {{"ZEM.exe"}, "the program refuses the card name ZEM.exe: one of the program's own files"},
        {{"Data/aux.txt"}, "the program refuses the card name Data\\aux.txt: a name Windows keeps"},
        {{"a:b.txt"}, "the program refuses the card name a:b.txt: a character Windows refuses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.back());
        const fs::path dir = zem::test::MakeTempFolder("zem-names");
        for (const std::string& path : c.paths) {
            zem::test::WriteWholeFile(dir / "card" / path, path);
        }
        const CatalogLoad load = LoadCatalog(dir, nullptr);
        fs::remove_all(dir);
        if (c.error.empty()) {
            EXPECT_TRUE(load.catalog) << load.error;
            continue;
        }
        EXPECT_FALSE(load.catalog);
        EXPECT_TRUE(load.error.starts_with(c.error)) << load.error;
    }
}

TEST(CardNamesTest, TheServiceJudgesNamesAsTheProgramDoes) {
    const std::vector<std::string> names = {
        "readme.txt",
        "Data\\x.txt",
        "Data\\X.txt",
        "Data\\x.txt.",
        "Data\\x.txt ",
        "Data\\.\\x.txt",
        "Data\\\\x.txt",
        "..\\up.txt",
        "Data\\..\\x.txt",
        "\\rooted",
        "C:\\x.txt",
        "a/b.txt",
        "a|b",
        "tab\tname",
        "CON",
        "con.txt",
        "Data\\Lpt1.log",
        "COM\xc2\xb9.txt",
        "COM10.txt",
        "NUL .txt",
        "zem.exe",
        "Zem.Exe.",
        "pass.ini ",
        "Data\\zem.exe",
        "~zem-staging-3.tmp",
        "~ZEM-STAGING-16.TMP",
        "~zem-staging-17.tmp",
        "catalog.ver",
        ".\\ver.dat",
        "\xc4\xb1ndex.txt",
        "Index.txt",
        "\xc5\xbf.txt",
        "\xc3\xa9t\xc3\xa9.txt",
        "\xc3\x89T\xc3\x89.TXT",
        "\xd0\xb0.txt",
        "\xd0\x90.txt",
        "\xce\xa3.txt",
        "\xcf\x82.txt",
        "\xef\xbd\x81.txt",
        "\xef\xbc\xa1.txt",
        "\xff\xfe.bin",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(CardNameFault(name).empty(), update::IsUsableCardPath(name)) << name;
        for (const std::string& other : names) {
            EXPECT_EQ(CardNameKey(name) == CardNameKey(other),
                      update::CardNameKey(name) == update::CardNameKey(other))
                << name << " / " << other;
        }
    }
    // A file the program comes to keep in the card's root must reach the service's list too.
    for (std::string_view own : update::kOwnRootFiles) {
        EXPECT_FALSE(CardNameFault(own).empty()) << own;
    }
    for (unsigned slot = 1; slot <= update::kMaxTransfers; ++slot) {
        EXPECT_FALSE(CardNameFault(update::TransferStagingPath(slot)).empty()) << slot;
    }
}

}  // namespace
}  // namespace zem::service
