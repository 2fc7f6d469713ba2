#include "device/log_upload.h"

#include <string_view>

#include "app/run_notes.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "text/utf8.h"

namespace zem::device {

bool UploadFailed = false;

namespace {

// What every folder of one walk shares.
struct Walk {
    std::string pattern;
    std::string setDirUrl;
    std::string uploadUrl;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string_view LastComponent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    if (end == 0) return {};
    std::size_t start = path.find_last_of("\\/", end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    return path.substr(start, end - start);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + '\\' + name;
}

// Bytes that make up the UTF-8 character starting at `at`.
std::size_t CharLength(std::string_view text, std::size_t at) {
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

bool SameLetter(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// A folder search pattern as the card's file system reads it: "*" any run of characters, "?"
// one character, letters in any case.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;  // names without a dot match it too
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t n = 0, p = 0, starP = kNone, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += CharLength(name, n);
            ++p;
        } else if (p < pattern.size() && SameLetter(pattern[p], name[n])) {
            ++n;
            ++p;
        } else if (starP != kNone) {
            starN += CharLength(name, starN);
            n = starN;
            p = starP;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Whether the walk can name this path to the service and reach it again by the same path.
bool Fits(const std::string& path) {
    auto length = text::Utf16Length(path);
    return length && *length <= kMaxLogPathChars;
}

// An entry the walk cannot handle safely: a name with a backslash would read as a folder in a
// card path, and a link may lead off the card.
bool MustSkip(const platform::DirEntry& entry, const std::string& path) {
    return entry.isLink || entry.name.find('\\') != std::string::npos || !Fits(path);
}

// True when the folder, or a folder on its path, is a link: the walk would upload and delete
// whatever the link leads to, off the card.
bool ReachedThroughLink(std::string_view folder) {
    while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
    for (std::size_t at = folder.find_first_of("\\/"); at != std::string_view::npos;
         at = folder.find_first_of("\\/", at + 1)) {
        if (at > 0 && platform::IsLink(std::string(folder.substr(0, at)))) return true;
    }
    return !folder.empty() && platform::IsLink(std::string(folder));
}

std::string AnnouncementOf(const std::string& below) {
    return "dir=" + net::FormEncode(below);
}

// Tells the service which sub-folder the next files come from. Its outcome is not looked at.
void Announce(const Walk& walk, const std::string& below) {
    net::HttpSession* session = net::UploadSession;
    if (!session) return;
    session->ClearParams();
    session->AddParam(AnnouncementOf(below));
    session->SetNarrowUrl(walk.setDirUrl);
    app::NoteRequest("logsetdir.php " + below, *session, session->Perform());
}

// True when the service took the file: the transfer went through and it answered 2xx.
bool Send(const Walk& walk, const std::string& path, const std::string& name) {
    net::HttpSession* session = net::UploadSession;
    if (!session) return false;
    session->ClearParams();  // parameters would win over the form
    net::AddFormPart("file", net::FormPartKind::File, path);
    net::AddFormPart("name", net::FormPartKind::CopyContents, name);
    session->SetNarrowUrl(walk.uploadUrl);
    const net::TransferResult result = session->Perform();
    app::NoteRequest("logupload.php " + name, *session, result);
    if (result != net::kTransferOk) return false;
    long status = session->ResponseCode();
    return status >= 200 && status <= 299;
}

void UploadFile(const Walk& walk, const std::string& path, const std::string& name) {
    if (!Send(walk, path, name)) UploadFailed = true;
    if (!UploadFailed && !platform::DeleteFileAt(path)) UploadFailed = true;
}

void WalkFolder(const Walk& walk, const std::string& path, const std::string& below);

void WalkSubFolder(const Walk& walk, const std::string& path, const std::string& below) {
    // A folder the service cannot be told of would send its files as another folder's.
    if (AnnouncementOf(below).size() > net::kMaxBodyBytes) {
        UploadFailed = true;
        return;
    }
    WalkFolder(walk, path, below);
}

void WalkFolder(const Walk& walk, const std::string& path, const std::string& below) {
    auto entries = platform::ListDirectory(path);
    if (!entries) return;
    if (!below.empty()) Announce(walk, below);
    // After a sub-folder the service's folder is that sub-folder's; this folder's later files
    // would be stored there, so it is named again before the next of them.
    bool announcedElsewhere = false;
    for (const platform::DirEntry& entry : *entries) {
        if (!MatchesPattern(entry.name, walk.pattern)) continue;
        std::string entryPath = Join(path, entry.name);
        if (MustSkip(entry, entryPath)) {
            UploadFailed = true;
        } else if (entry.isDirectory) {
            WalkSubFolder(walk, entryPath, below.empty() ? entry.name : below + '/' + entry.name);
            announcedElsewhere = true;
        } else {
            if (announcedElsewhere) Announce(walk, below);
            announcedElsewhere = false;
            UploadFile(walk, entryPath, entry.name);
        }
    }
    if (!UploadFailed && !platform::RemoveDirectoryAt(path)) UploadFailed = true;
}

// Length of the root in a Windows path: "X:\", "\\?\X:\" or "\\host\share\"; 0 for a path
// without one.
std::size_t DriveRootLength(std::string_view path) {
    const std::size_t skip = path.starts_with("\\\\?\\") ? 4 : 0;
    const std::string_view rest = path.substr(skip);
    const bool letter = rest.size() >= 3 &&
                        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (letter && rest[1] == ':' && IsSeparator(rest[2])) return skip + 3;
    if (skip != 0 || !path.starts_with("\\\\")) return 0;
    const std::size_t host = path.find_first_of("\\/", 2);
    if (host == std::string_view::npos || host == 2) return 0;
    const std::size_t share = path.find_first_of("\\/", host + 1);
    if (share == std::string_view::npos || share == host + 1) return 0;
    return share + 1;
}

}  // namespace

std::optional<std::string> LogFolderPath(const std::string& modulePath) {
    if (modulePath.empty()) return "D:\\logs_2";
    // POSIX: the folder that holds the program is the card's root.
    if (modulePath.front() == '/') return modulePath.substr(0, modulePath.rfind('/') + 1) + "logs";
    const std::size_t root = DriveRootLength(modulePath);
    if (root == 0 || modulePath.find_first_of("\\/", root) != std::string::npos) {
        return std::nullopt;
    }
    return modulePath.substr(0, root) + "logs";
}

void UploadLogDirectory(const std::string& folder, const std::string& pattern) {
    // "." or ".." would walk (and empty) a folder that holds more than logs.
    std::string_view name = LastComponent(folder);
    if (name == "." || name == "..") return;
    // As good as no log folder on the card.
    if (ReachedThroughLink(folder)) return;
    if (!Fits(folder)) {
        UploadFailed = true;
        return;
    }
    // Without a session every file fails as it comes.
    const net::HttpSession* session = net::UploadSession;
    const auto urlOf = [session](std::string_view path) {
        return session ? session->ServiceUrl(path) : std::string();
    };
    Walk walk{pattern, urlOf(net::kLogSetDirPath), urlOf(net::kLogUploadPath)};
    WalkFolder(walk, folder, "");
}

void UploadCardLogs(const std::string& modulePath, net::HttpSession& session) {
    UploadFailed = false;
    net::UploadSession = &session;
    if (const std::optional<std::string> folder = LogFolderPath(modulePath))
        UploadLogDirectory(*folder, "*.*");
}

}  // namespace zem::device
