// The card's pass.ini: serial number on line 1 ("serial=..."), password on line 2
// ("pass=..."), as the tool writes it or as Notepad saves it (a byte order mark, UTF-16,
// blanks around "=" and at the line's ends, the key in any case). Read once while the main
// window starts; never written.
#pragma once

#include <optional>
#include <string>

namespace zem::app {

class CPlovikDlg;

// The card's credentials file, in the card's root.
inline constexpr const char* kCredentialsName = "pass.ini";

struct CardCredentials {
    bool opened = false;                  // the file could be opened
    std::optional<std::string> serial;    // UTF-8, at most 9 bytes of the file
    std::optional<std::string> password;  // UTF-8, at most 19 bytes of the file
};

// Any thread. Reads `path` (a card path); problems of any kind only leave values out.
CardCredentials ReadCardCredentialsFile(const std::string& path);

// Window thread. Sets m_strSerial and m_strPassword from "pass.ini" in the working directory
// and, when the file could be opened, shows the members in the controls; a file that gives
// no serial number says so in the status box.
void ReadCardCredentials(CPlovikDlg& window);

}  // namespace zem::app
