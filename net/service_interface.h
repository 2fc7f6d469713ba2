// What the program sends to the update service and relies on in its answers, in one place:
// the request paths (below the base URL of net::SessionSettings), the client version and the
// answer markers. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "zem_program_version.h"

namespace zem::net {

// Sent as "clientversion=" with every update request: the project's version as three digits.
inline constexpr std::string_view kClientVersion = ZEM_CLIENT_VERSION_TEXT;

// Request paths below the service's base URL.
inline constexpr std::string_view kUpdatePath = "/script/update.php";        // login, update
inline constexpr std::string_view kGetPath = "/script/get.php";              // "f=<index>", "f=-1"
inline constexpr std::string_view kRegisterPath = "/script/register.php";    // registration form
inline constexpr std::string_view kManualPath = "/script/manual.php";        // manual location
inline constexpr std::string_view kLogSetDirPath = "/script/logsetdir.php";  // "dir=<sub-folder>"
inline constexpr std::string_view kLogUploadPath = "/script/logupload.php";  // parts "file", "name"
inline constexpr std::string_view kManifestPath =
    "/script/manifest.php";  // GET, the login's cookie
inline constexpr std::string_view kBlockIndexPath =
    "/script/blocks.php";  // GET "?f=<index>", the login's cookie

// Markers in the service's answers.
inline constexpr std::string_view kClientUpdatePrefix = "Client Update: http://";  // tag 'C'
inline constexpr std::string_view kFilePrefix = "BF";                 // before a card file's bytes
inline constexpr std::string_view kRegistrationDone = " Done";        // the whole answer
inline constexpr std::string_view kManualPrefix = "PDF AT: http://";  // before the manual's URL
inline constexpr std::string_view kClosingNotice = "f=-1";            // after a file-list run

// application/x-www-form-urlencoded form of UTF-8 bytes: ASCII letters and digits stay, every
// other byte becomes %XX. Every value put into a request goes through it, so that a value can
// never add or change a parameter.
std::string FormEncode(std::string_view utf8);

}  // namespace zem::net
