#include "update/card_files/report_stylesheet.h"

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/system.h"
#include "text/utf8.h"

namespace zem::update {
namespace {

constexpr const char* kStylesheetName = "table.css";
// The walk keeps to the path length the card's report folders were made for; this also ends
// it should a folder link lead back up the tree.
constexpr std::size_t kMaxPathCharacters = 1024;
// A viewer or a virus scanner may hold the old copy open for a moment; replacing a file that
// is open fails on Windows until it is closed.
constexpr int kReplaceAttempts = 5;
constexpr auto kReplacePause = std::chrono::milliseconds(40);

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;  // a drive's root
    return folder + "\\" + name;
}

bool ReplaceSoon(const std::string& temporary, const std::string& to) {
    for (int attempt = 1;; ++attempt) {
        if (platform::RenameReplace(temporary, to)) return true;
        const platform::FileErrorKind kind = platform::ClassifyFileError(platform::LastFileError());
        const bool held =
            kind == platform::FileErrorKind::InUse || kind == platform::FileErrorKind::AccessDenied;
        if (!held || attempt == kReplaceAttempts) return false;
        std::this_thread::sleep_for(kReplacePause);
    }
}

// Copies through a file beside the target that then replaces it, so that a copy cut short (a
// full card) leaves the old stylesheet in place rather than half of the new one.
void ReplaceWithCopy(const std::string& from, const std::string& to,
                     std::vector<StylesheetFault>& faults) {
    const std::string temporary = to + ".tmp";
    // A leftover, or a link planted at the name, is removed rather than written through.
    platform::DeleteFileAt(temporary);
    if (platform::CopyFileTo(from, temporary, true) && ReplaceSoon(temporary, to)) return;
    faults.push_back({to, platform::LastFileError()});
    platform::DeleteFileAt(temporary);
}

}  // namespace

void RefreshStylesheetCopies(const std::string& source, const std::string& folder,
                             std::vector<StylesheetFault>& faults) {
    // Measured in UTF-16 units, as a path on the card's home system.
    if (text::CountUtf16Units(folder) > kMaxPathCharacters) return;
    auto entries = platform::ListDirectory(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        // A link could lead off the card; the copies belong to the card's own folders.
        if (entry.isLink) continue;
        if (entry.isDirectory) {
            RefreshStylesheetCopies(source, Join(folder, entry.name), faults);
        } else if (folder != source && entry.name == kStylesheetName) {
            ReplaceWithCopy(Join(source, kStylesheetName), Join(folder, kStylesheetName), faults);
        }
    }
}

std::vector<StylesheetFault> InstallReportStylesheet(const std::string& root) {
    std::vector<StylesheetFault> faults;
    const std::string source = Join(root, "Reports");
    if (!platform::IsLink(source)) RefreshStylesheetCopies(source, source, faults);
    // Each usually exists already, so a failure here means nothing by itself.
    bool linked = false;
    for (const char* folder : {"AppData", "AppData\\KZD", "AppData\\KZD\\Reports"}) {
        linked = linked || platform::IsLink(Join(root, folder));
        if (!linked) platform::CreateDirectoryAt(Join(root, folder));
    }
    const std::string from = Join(source, kStylesheetName);
    // Without a stylesheet of its own the card has nothing to spread.
    if (linked || !platform::PathExists(from)) return faults;
    ReplaceWithCopy(from, Join(root, "AppData\\KZD\\Reports\\table.css"), faults);
    return faults;
}

std::vector<StylesheetFault> InstallReportStylesheet() {
    return InstallReportStylesheet(platform::CurrentDirectory());
}

}  // namespace zem::update
