#include "account/policy_store.h"

#include <cstring>
#include <memory>

#include "app/program_identity.h"
#include "platform/files.h"
#include "platform/system.h"

namespace zem::account {

std::string PolicyFolder;

namespace {

using app::kProductName;
using app::kProgramVersion;
constexpr const char* kPageFileName = "privacy_policy.html";
constexpr const char* kLogoFolderName = "qv-logo";
constexpr const char* kLogoFileName = "qv-logo_QV_0.6.png";
constexpr std::size_t kLineBufferSize = 8192;

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    auto file = platform::File::Open(path, platform::File::Mode::WriteTruncate);
    if (!file) return false;
    bool written = file->Write(bytes.data(), bytes.size());
    return file->Close() && written;
}

// Hands out a file the way reading lines into a fixed buffer does: each piece runs up to and
// including the next line feed, but holds at most kLineBufferSize - 1 bytes.
class PieceReader {
  public:
    explicit PieceReader(platform::File& file) : file_(file) {}

    // False at the end of the file or after a read error.
    bool Next(std::string& piece) {
        piece.clear();
        while (piece.size() < kLineBufferSize - 1) {
            if (next_ == end_ && !Fill()) break;
            std::size_t room = kLineBufferSize - 1 - piece.size();
            std::size_t take = std::min(room, end_ - next_);
            const void* feed = std::memchr(buffer_ + next_, '\n', take);
            if (feed)
                take =
                    static_cast<std::size_t>(static_cast<const char*>(feed) - (buffer_ + next_)) +
                    1;
            piece.append(buffer_ + next_, take);
            next_ += take;
            if (feed) break;
        }
        return !piece.empty();
    }

  private:
    bool Fill() {
        std::int64_t n = file_.Read(buffer_, sizeof buffer_);
        if (n <= 0) return false;
        next_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }

    platform::File& file_;
    char buffer_[16 * 1024];
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

std::string PolicyFolderName() {
    return std::string("ORVANTEK_") + kProductName + "_" + kProgramVersion;
}

std::optional<std::string> PolicyCopyFolder() {
    std::optional<std::string> temp = platform::PrivateTempDirectory();
    if (!temp) return std::nullopt;
    return JoinPath(*temp, PolicyFolderName()) + "\\";
}

std::optional<StoredPolicy> StorePolicyCopy(std::string_view page, std::string_view logo) {
    if (page.empty() || logo.empty()) return std::nullopt;
    std::optional<std::string> folder = PolicyCopyFolder();
    if (!folder) return std::nullopt;
    platform::CreateDirectoryAt(*folder);  // it may exist from an earlier view
    StoredPolicy stored{*folder, JoinPath(*folder, kPageFileName)};
    if (!WriteWholeFile(stored.pagePath, page)) return std::nullopt;
    std::string logoFolder = JoinPath(*folder, kLogoFolderName);
    platform::CreateDirectoryAt(logoFolder);
    WriteWholeFile(JoinPath(logoFolder, kLogoFileName), logo);  // the page shows without it
    return stored;
}

bool HasPolicyMarker(const std::string& pagePath) {
    auto file = platform::File::Open(pagePath, platform::File::Mode::Read);
    if (!file) return false;
    PieceReader reader(*file);
    std::string piece;
    while (reader.Next(piece)) {
        if (piece.find(kPolicyMarker) != std::string::npos) return true;
    }
    return false;
}

bool DeleteFolderTree(const std::string& path) {
    if (path.empty()) return false;
    std::optional<std::vector<platform::DirEntry>> entries = platform::ListDirectory(path);
    if (!entries) return false;
    for (const platform::DirEntry& entry : *entries) {
        std::string child = JoinPath(path, entry.name);
        if (entry.isDirectory && !entry.isLink) {
            DeleteFolderTree(child);
        } else if (!platform::DeleteFileAt(child)) {
            return false;
        }
    }
    platform::RemoveDirectoryAt(path);
    return true;
}

}  // namespace zem::account
