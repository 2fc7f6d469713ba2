#include "update/card_files/report_stylesheet.h"

#include "platform/files.h"
#include "platform/system.h"
#include "text/utf8.h"

namespace zem::update {
namespace {

constexpr const char* kStylesheetName = "table.css";
// The walk keeps to the path length the card's report folders were made for; this also ends
// it should a folder link lead back up the tree.
constexpr std::size_t kMaxPathCharacters = 1024;

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// Copies through a file beside the target that then replaces it, so that a copy cut short (a
// full card) leaves the old stylesheet in place rather than half of the new one.
void ReplaceWithCopy(const std::string& from, const std::string& to) {
    const std::string temporary = to + ".tmp";
    // A leftover, or a link planted at the name, is removed rather than written through.
    platform::DeleteFileAt(temporary);
    if (platform::CopyFileTo(from, temporary, true) && platform::RenameReplace(temporary, to)) {
        return;
    }
    platform::DeleteFileAt(temporary);
}

}  // namespace

void RefreshStylesheetCopies(const std::string& source, const std::string& folder) {
    // Measured in UTF-16 units, as a path on the card's home system.
    if (text::CountUtf16Units(folder) > kMaxPathCharacters) return;
    auto entries = platform::ListDirectory(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        // A link could lead off the card; the copies belong to the card's own folders.
        if (entry.isLink) continue;
        if (entry.isDirectory) {
            RefreshStylesheetCopies(source, Join(folder, entry.name));
        } else if (folder != source && entry.name == kStylesheetName) {
            ReplaceWithCopy(Join(source, kStylesheetName), Join(folder, kStylesheetName));
        }
    }
}

void InstallReportStylesheet(const std::string& root) {
    const std::string source = Join(root, "Reports");
    if (!platform::IsLink(source)) RefreshStylesheetCopies(source, source);
    // Each usually exists already, so a failure here means nothing by itself.
    bool linked = false;
    for (const char* folder : {"AppData", "AppData\\KZD", "AppData\\KZD\\Reports"}) {
        linked = linked || platform::IsLink(Join(root, folder));
        if (!linked) platform::CreateDirectoryAt(Join(root, folder));
    }
    if (linked) return;
    ReplaceWithCopy(Join(source, kStylesheetName), Join(root, "AppData\\KZD\\Reports\\table.css"));
}

void InstallReportStylesheet() {
    InstallReportStylesheet(platform::CurrentDirectory());
}

}  // namespace zem::update
