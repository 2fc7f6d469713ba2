#include "device/manual_download.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <random>

#include "app/message_catalog.h"
#include "app/messages.h"
#include "net/proxy_discovery.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "text/utf8.h"

namespace zem::device {
namespace {

constexpr std::size_t kManualPrefixBytes = 8;  // "PDF AT: ", before the URL
constexpr std::size_t kMinNameBytes = 3;       // a shorter last segment is not a name
constexpr int kStagingAttempts = 16;

const char* Text(app::MessageId id) {
    return app::GetMessageText(id);
}

std::string RandomHex(std::size_t digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string text;
    while (text.size() < digits) {
        unsigned bits = random();
        for (int i = 0; i < 8 && text.size() < digits; ++i, bits >>= 4)
            text.push_back(kHex[bits & 15]);
    }
    return text;
}

// The file the PDF streams into until the user has chosen its place. Removed when dropped,
// unless it was moved away. The temporary directory may be shared with other users, so the
// file gets a name nobody can guess and is created only where nothing is yet.
class StagingFile {
  public:
    static std::unique_ptr<StagingFile> Create() {
        const std::string folder = platform::TempDirectory();
        for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
            std::string path = folder + "\\zem-manual-" + RandomHex(16) + ".tmp";
            auto file = platform::File::Open(path, platform::File::Mode::CreateNew);
            if (!file) continue;
            auto staging = std::unique_ptr<StagingFile>(new StagingFile(path));
            return file->Close() ? std::move(staging) : nullptr;
        }
        return nullptr;
    }
    ~StagingFile() {
        if (!path_.empty()) platform::DeleteFileAt(path_);
    }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

  private:
    explicit StagingFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Copies `from` over `to`. A target that was opened but not written in full is removed, so
// that no truncated manual stays behind; one that could not be opened is left as it was.
bool CopyInto(const std::string& from, const std::string& to) {
    auto in = platform::File::Open(from, platform::File::Mode::Read);
    auto out = in ? platform::File::Open(to, platform::File::Mode::WriteTruncate) : nullptr;
    if (!out) return false;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        std::int64_t n = in->Read(buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!out->Write(buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = out->Close() && ok;
    if (!ok) platform::DeleteFileAt(to);
    return ok;
}

// Puts the finished PDF at the user's path: a rename where the two share a file system, a
// copy where they do not.
bool MoveIntoPlace(StagingFile& staging, const std::string& target) {
    if (platform::RenameReplace(staging.Path(), target)) {
        staging.Release();
        return true;
    }
    return CopyInto(staging.Path(), target);
}

bool IsSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

// Ends in ".pdf", letters in any case.
bool IsPdfName(std::string_view path) {
    constexpr std::string_view kExtension = ".pdf";
    if (path.size() < kExtension.size()) return false;
    std::string_view end = path.substr(path.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Shortens `name` (valid UTF-8) to `maxUnits` UTF-16 units, cutting before its extension.
std::string ShortenName(const std::string& name, std::size_t maxUnits) {
    if (text::Utf16Length(name).value_or(0) <= maxUnits) return name;
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        std::string extension = name.substr(dot);
        std::size_t extensionUnits = text::Utf16Length(extension).value_or(maxUnits);
        if (extensionUnits < maxUnits) {
            return text::CutToUtf16Units(name.substr(0, dot), maxUnits - extensionUnits) +
                   extension;
        }
    }
    return text::CutToUtf16Units(name, maxUnits);
}

// One run of the manual job. The download session is declared last so that it goes first.
class ManualDownload {
  public:
    ManualDownload(app::WorkerJob& job, const net::SessionSettings& settings)
        : job_(job), request_(settings), download_(settings) {
        request_.SetCancelFlag(job.cancel);
        download_.SetCancelFlag(job.cancel);
    }

    void Run() {
        if (job_.serial.empty() || job_.password.empty()) {
            report_.Ask(app::msg::kNeedCredentials);
            return;
        }
        std::optional<std::string> answer = AskWhereTheManualIs();
        if (!answer) return;
        report_.AppendMessage(app::msg::kDownloadingManual);
        const std::string defaultName = DefaultManualFileName(*answer);
        std::unique_ptr<StagingFile> pdf = Fetch(answer->substr(kManualPrefixBytes));
        answer.reset();
        if (pdf) Save(*pdf, defaultName);
    }

  private:
    // The service's answer when it names an http URL; nothing after reporting why not.
    std::optional<std::string> AskWhereTheManualIs() {
        report_.SetCounter(0);
        report_.RestartStatus(Text(app::msg::kConnecting));
        report_.AppendStatus("");
        std::string proxy;
        if (net::DiscoverProxy(request_.Settings().serviceBaseUrl, proxy)) {
            request_.SetProxy(proxy);
            download_.SetProxy(proxy);
        }
        request_.SetReplyLimit(kMaxManualAnswerBytes);
        request_.AddParam("serial=" + net::FormEncode(job_.serial) +
                          "&pwd=" + net::FormEncode(job_.password));
        request_.SetUrl(request_.ServiceUrl(net::kManualPath));
        if (const int result = request_.Perform(); result != net::kTransferOk) {
            Fail(app::CannotConnectMessage(result));
            return std::nullopt;
        }
        if (request_.ReplyLength() < 2) {
            Fail(app::msg::kInvalidResponse);
            return std::nullopt;
        }
        report_.AppendMessage(app::msg::kStatusOk);
        std::string answer(request_.Reply());
        report_.SetCounterUnit(Text(app::msg::kKilobytesUnit));
        if (!answer.starts_with(net::kManualPrefix)) {
            report_.Ask(app::msg::kInvalidResponse);
            return std::nullopt;
        }
        return answer;
    }

    // The PDF in its staging file; nothing after reporting why not.
    std::unique_ptr<StagingFile> Fetch(const std::string& url) {
        std::unique_ptr<StagingFile> staging = StagingFile::Create();
        if (!staging) {
            Fail(app::msg::kMemoryError);
            return nullptr;
        }
        download_.SetProgressCallback(
            [this](std::int64_t total, std::int64_t now, std::int64_t, std::int64_t) {
                return OnManualProgress(job_, total, now);
            });
        report_.ShowCounter(true);
        download_.SetReplyLimit(kMaxManualBytes);
        download_.SetReplyFile(staging->Path());
        download_.SetNarrowUrl(url);
        const net::TransferResult result = download_.Perform();
        // An error page is not the manual.
        if (result == net::kTransferOk && IsSuccessStatus(download_.ResponseCode())) return staging;
        // A write error is the holding file failing, not the network.
        Fail(result == net::kTransferWriteError ? app::msg::kMemoryError
                                                : app::msg::kDownloadError);
        return nullptr;
    }

    void Save(StagingFile& pdf, const std::string& defaultName) {
        platform::SaveFileRequest request;
        request.defaultName = defaultName;
        request.filter = std::string(kManualFilter);
        request.defaultExtension = "pdf";  // a bare "handbook" is saved as a PDF that opens
        request.promptOverwrite = true;
        request.keepWorkingDirectory = true;
        // Not the card, where the dialog would open otherwise: the manual belongs on the PC.
        request.initialFolder = platform::UserDocumentsFolder();
        std::optional<std::string> path = report_.AskSavePath(request);
        if (!path) return;
        if (!MoveIntoPlace(pdf, *path)) {
            report_.AppendMessageLater(app::msg::kStatusError);
            report_.AppendMessage(app::msg::kManualFailed);
            report_.Ask(app::msg::kCannotSaveFile);
            return;
        }
        report_.AppendMessageLater(app::msg::kStatusOk);
        report_.AppendStatus(std::string(Text(app::msg::kManualSaved)) + FileNameOf(*path));
        // The shell's "open" runs a program it is given, and the bytes came over plain HTTP.
        if (IsPdfName(*path)) platform::ShellOpen(*path);
    }

    // " Error" in the status box, then the message.
    void Fail(app::MessageId message) {
        report_.AppendMessage(app::msg::kStatusError);
        report_.Ask(message);
    }

    app::WorkerJob& job_;
    const app::JobReport report_ = job_.Report();
    net::HttpSession request_;
    net::HttpSession download_;
};

}  // namespace

unsigned DownloadManual(app::WorkerJob& job, const net::SessionSettings& settings) {
    ManualDownload(job, settings).Run();
    return 0;
}

std::string DefaultManualFileName(std::string_view answer) {
    std::string_view name = answer;
    for (std::size_t i = answer.size(); i-- > 0;) {
        if (answer[i] == '/' && answer.size() - i - 1 >= kMinNameBytes) {
            name = answer.substr(i + 1);
            break;
        }
    }
    return ShortenName(text::ToValidUtf8(name), kMaxManualNameUnits);
}

int OnManualProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow) {
    job.Report().ShowKilobytes(downloadTotal, downloadNow);
    return 0;
}

}  // namespace zem::device
