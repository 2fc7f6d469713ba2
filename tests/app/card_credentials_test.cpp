#include "app/card_credentials.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/sandbox.h"

namespace zem::app {
namespace {

struct Fixture {
    const char* name;
    std::optional<std::string> file;  // nothing: no pass.ini
    std::optional<std::string> serial;
    std::optional<std::string> password;
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// `ascii` (ASCII and the one three-byte character U+3042) as UTF-16 after `bom`.
std::string Utf16(std::string bom, std::string_view ascii, bool bigEndian) {
    std::string out = std::move(bom);
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        unsigned unit = static_cast<unsigned char>(ascii[i]);
        if (ascii.substr(i, 3) == "\xE3\x81\x82") {
            unit = 0x3042;
            i += 2;
        }
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST(CardCredentialsTest, Fixtures) {
    const Fixture fixtures[] = {
        {"no file", std::nullopt, std::nullopt, std::nullopt},
        {"empty file", "", std::nullopt, std::nullopt},
        {"CR LF", "serial=AB1234567\r\npass=secret\r\nfurther=line\r\n", "AB1234567", "secret"},
        {"LF", "serial=AB12\npass=secret\n", "AB12", "secret"},
        {"no final line end", "serial=AB12\npass=secret", "AB12", "secret"},
        {"serial cut to 9 bytes", "serial=1234567890123\npass=pw\n", "123456789", "pw"},
        {"8 bytes and CR LF", "serial=12345678\r\npass=pw\r\n", "12345678", "pw"},
        {"empty values", "serial=\npass=\n", "", ""},
        {"blanks inside a value stay", "serial= S 1\npass= p w \n", "S 1", "p w"},
        {"wrong order", "pass=pw\nserial=S1\n", std::nullopt, std::nullopt},
        {"serial only", "serial=S1\n", "S1", std::nullopt},
        {"password without serial", "user=x\npass=pw\n", std::nullopt, "pw"},
        // As Notepad saves it: UTF-8 with its mark, "Unicode" (UTF-16 with its mark).
        {"UTF-8 byte order mark", "\xEF\xBB\xBFserial=S1\r\npass=pw\r\n", "S1", "pw"},
        {"UTF-16 little-endian", Utf16("\xFF\xFE", "serial=S1\r\npass=\xE3\x81\x82w\r\n", false),
         "S1", "\xE3\x81\x82w"},
        {"UTF-16 big-endian", Utf16("\xFE\xFF", "serial=S1\npass=pw\n", true), "S1", "pw"},
        {"upper and mixed case", "SERIAL=S1\nPass=pw\n", "S1", "pw"},
        {"blank before the key", " serial=S1\npass=pw\n", "S1", "pw"},
        {"blanks around = and at line ends", "Serial = S1 \t\r\n\tpass = pw  \r\n", "S1", "pw"},
        {"another key", "serials=S1\npassword=pw\n", std::nullopt, std::nullopt},
        {"password cut to 19 bytes", "serial=S1\npass=" + Repeat('p', 25) + "\n", "S1",
         Repeat('p', 19)},
        {"19-byte password", "serial=S1\npass=" + Repeat('q', 19) + "\r\n", "S1", Repeat('q', 19)},
        // The first read takes 99 bytes; the rest of that line is the second line.
        {"long first line, rest is pass=", "serial=" + Repeat('A', 92) + "pass=hidden\npass=pw\n",
         "AAAAAAAAA", "hidden"},
        {"long first line hides line 2", "serial=" + Repeat('A', 120) + "\npass=pw\n", "AAAAAAAAA",
         std::nullopt},
        // Cut in the middle of a character: the broken end becomes U+FFFD.
        {"cut inside a character", "serial=12345678\xC3\xA9\npass=\xE3\x81\x82\n",
         "12345678\xEF\xBF\xBD", "\xE3\x81\x82"},
        {"zero byte ends the value", std::string("serial=S1\0XY\npass=pw\n", 21), "S1", "pw"},
    };
    for (const Fixture& f : fixtures) {
        test::CardSandbox card;
        if (f.file) card.Write("pass.ini", *f.file);
        const CardCredentials read = ReadCardCredentialsFile("pass.ini");
        EXPECT_EQ(f.file.has_value(), read.opened) << f.name;
        EXPECT_EQ(f.serial, read.serial) << f.name;
        EXPECT_EQ(f.password, read.password) << f.name;
    }
}

}  // namespace
}  // namespace zem::app
