#include "update/list/card_path_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/record_bytes.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

struct NameCase {
    std::string name;
    bool usable;
};

void ExpectUsable(const NameCase& c) {
    EXPECT_EQ(IsUsableCardPath(c.name), c.usable) << c.name;
    EXPECT_EQ(IsUsableName(test::MakeRecord(c.name, 1)), c.usable) << c.name;
}

TEST(CardPathCheckTest, NamesThatCouldLeaveTheCardAreUnusable) {
    const NameCase cases[] = {
        {"readme.txt", true},
        {"Support\\updater\\zem.exe", true},
        {"Reports\\A\\table.css", true},
        {"\xE5\xA0\xB1\xE5\x91\x8A\\table.css", true},  // UTF-8 folder name
        {"a..b\\..c\\d..", true},
        {"...\\x", true},
        {".\\x", true},
        {"a\\\\b", true},  // an empty segment inside stays on the card
        {"", false},
        {"\\x", false},
        {"/x", false},
        {"\\\\server\\share\\x", false},
        {"..", false},
        {"..\\x", false},
        {"a\\..\\b", false},
        {"a\\..", false},
        {"a/../b", false},
        {"../x", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a\\b:stream", false},
    };
    for (const auto& c : cases) ExpectUsable(c);
}

// Whoever writes the list must not replace what the program keeps in the card's root: its
// executables, the credentials, the record of installed files and the temporary names.
TEST(CardPathCheckTest, TheProgramsOwnFilesCannotBeListed) {
    const NameCase cases[] = {
        {"zem.exe", false},
        {"ZEM.EXE", false},
        {"new_zem.exe", false},
        {"Old_Zem.Exe", false},
        {".\\zem.exe", false},
        {"\\zem.exe", false},
        {"zem.exe. ", false},
        {"pass.ini", false},
        {"PASS.INI", false},
        {"Pass.Ini.", false},
        {"pass.ini . .", false},
        {".\\.\\pass.ini", false},
        {"pa\xC5\xBFs.ini", false},  // long s, which folds to 'S'
        {"pass.\xC4\xB1ni", false},  // dotless i, which folds to 'I'
        {"ver.dat", false},
        {"VER.DAT ", false},
        {"ver.dat.tmp", false},
        {"Ver.Dat.Tmp..", false},
        {"~zem-staging.tmp", false},
        {"~ZEM-STAGING.TMP", false},
        {"~zem-client.tmp", false},
        {"~Zem-Client.Tmp.", false},
        {"tools\\zem.exe", true},
        {"zem.exe\\notes.txt", true},
        {"zem.exe.bak", true},
        {"Support\\pass.ini", true},
        {"ver.dat\\x", true},
        {"pass.ini.old", true},
        {"ver.da", true},
        {"xver.dat", true},
        {"~ZEM-Staging-15.tmp.", false},
        {"~zem-staging-257.tmp", true},
        {"~zem-staging-016.tmp", true},
        {"~zem-staging-0.tmp", true},
        {"Data\\~zem-staging-1.tmp", true},
    };
    for (const auto& c : cases) ExpectUsable(c);
    // Every name of the one list is refused, so a name added there is covered too.
    for (std::string_view own : kOwnRootFiles) ExpectUsable({std::string(own), false});
    // So is the staging file of every transfer that can run at once.
    for (unsigned slot = 1; slot <= kMaxTransfers; ++slot) {
        ExpectUsable({TransferStagingPath(slot), false});
    }
}

// A device instead of a file, or a name Windows cannot create: refused before anything is
// made, on every platform.
TEST(CardPathCheckTest, ReservedNamesAndRefusedCharactersAreUnusable) {
    const NameCase cases[] = {
        {"CON", false},
        {"con", false},
        {"Nul.txt", false},
        {"AUX.tar.gz", false},
        {"prn ", false},
        {"NUL .log", false},
        {"Data\\COM1", false},
        {"Data\\lpt9.bin", false},
        {"COM1\\x.txt", false},
        {"a\\com0\\b", false},
        {"LPT\xC2\xB9", false},  // superscript one
        {"com\xC2\xB3.txt", false},
        {"CONIN$", false},
        {"conout$.txt", false},
        {"CONSOLE", true},
        {"COM10", true},
        {"LPT", true},
        {"NULL.txt", true},
        {"xcon.txt", true},
        {"Data\\con-figure.ini", true},
        {"COMA", true},
        {"a<b", false},
        {"a>b", false},
        {"say\"hi\"", false},
        {"a|b", false},
        {"what?", false},
        {"*.txt", false},
        {"a/b.txt", false},  // the list separates with backslashes only
        {std::string("tab\there"), false},
        {std::string("line\nbreak"), false},
        {std::string("\x1f"), false},
        {std::string("del\x7f"), false},
        {"dir\\\x01x", false},
        {"~$lock.txt", true},
        {"a b (1) [x] #2 %3 &4 +5 ,6 ;7 =8 @9 ^0 `1 {2} ~3 '4 !5", true},
        {"\xC3\xA9t\xC3\xA9.txt", true},
    };
    for (const auto& c : cases) ExpectUsable(c);
}

}  // namespace
}  // namespace zem::update
