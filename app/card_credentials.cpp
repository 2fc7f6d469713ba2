#include "app/card_credentials.h"

#include <array>
#include <memory>
#include <string_view>

#include "app/plovik_dlg.h"
#include "platform/files.h"
#include "text/utf8.h"

namespace zem::app {
namespace {

constexpr std::size_t kLineBuffer = 100;  // so a line is read 99 bytes at a time
constexpr std::size_t kSerialBytes = 9;
constexpr std::size_t kPasswordBytes = 19;
// Enough of the file for two reads of 99 bytes even when every one was a CR LF pair.
constexpr std::size_t kHeadBytes = 4 * kLineBuffer;

// The start of the file as a text-mode read gives it: CR LF becomes LF.
std::optional<std::string> ReadHeadAsText(const std::string& path) {
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return std::nullopt;
    std::array<char, kHeadBytes> raw{};
    std::size_t have = 0;
    while (have < raw.size()) {
        const std::int64_t n = file->Read(raw.data() + have, raw.size() - have);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    std::string text;
    for (std::size_t i = 0; i < have; ++i)
        if (!(raw[i] == '\r' && i + 1 < have && raw[i + 1] == '\n')) text += raw[i];
    return text;
}

// One fgets with a 100-byte buffer: up to 99 bytes, ending after a line feed.
class LineReader {
  public:
    explicit LineReader(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> Next() {
        if (pos_ >= text_.size()) return std::nullopt;
        std::size_t end = pos_;
        while (end < text_.size() && end - pos_ < kLineBuffer - 1 && text_[end++] != '\n') {
        }
        std::string line = text_.substr(pos_, end - pos_);
        pos_ = end;
        return line;
    }

  private:
    std::string text_;
    std::size_t pos_ = 0;
};

// The value after `key`, cut to `maxBytes` and to its first zero byte, without line ends.
std::optional<std::string> ValueAfter(const std::string& line, std::string_view key,
                                      std::size_t maxBytes) {
    if (line.compare(0, key.size(), key) != 0) return std::nullopt;
    std::string value = line.substr(key.size(), maxBytes);
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    for (int i = 0; i < 2; ++i)
        if (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return text::ToValidUtf8(value);
}

}  // namespace

CardCredentials ReadCardCredentialsFile(const std::string& path) {
    CardCredentials result;
    std::optional<std::string> text = ReadHeadAsText(path);
    if (!text) return result;
    result.opened = true;
    LineReader lines(std::move(*text));
    if (auto line = lines.Next()) result.serial = ValueAfter(*line, "serial=", kSerialBytes);
    if (auto line = lines.Next()) result.password = ValueAfter(*line, "pass=", kPasswordBytes);
    return result;
}

void ReadCardCredentials(CPlovikDlg& window) {
    CardCredentials credentials = ReadCardCredentialsFile(kCredentialsName);
    if (!credentials.opened) return;
    if (credentials.serial) window.m_strSerial = *credentials.serial;
    if (credentials.password) window.m_strPassword = *credentials.password;
    window.UpdateData(false);
}

}  // namespace zem::app
