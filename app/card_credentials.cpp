#include "app/card_credentials.h"

#include <array>
#include <cctype>
#include <memory>
#include <string_view>

#include "app/messages.h"

#include "app/plovik_dlg.h"
#include "platform/files.h"
#include "text/utf16_bytes.h"
#include "text/utf8.h"

namespace zem::app {
namespace {

constexpr std::size_t kLineBuffer = 100;  // so a line is read 99 bytes at a time
constexpr std::size_t kSerialBytes = 9;
constexpr std::size_t kPasswordBytes = 19;
// Enough of the file for two reads of 99 bytes even when every one was a CR LF pair, and
// twice that for UTF-16.
constexpr std::size_t kHeadBytes = 4 * kLineBuffer;
constexpr std::size_t kRawBytes = 2 * kHeadBytes;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kBlanks = " \t";

// The file's text as UTF-8, whatever Notepad saved it as: UTF-8 with or without its byte
// order mark, or UTF-16 ("Unicode") with its mark.
std::string DecodeSaved(std::string_view raw) {
    if (raw.starts_with(kUtf8Bom)) return std::string(raw.substr(kUtf8Bom.size()));
    if (raw.starts_with(kUtf16LeBom))
        return text::Utf16BytesToUtf8(raw.substr(2), text::ByteOrder::Little);
    if (raw.starts_with(kUtf16BeBom))
        return text::Utf16BytesToUtf8(raw.substr(2), text::ByteOrder::Big);
    return std::string(raw);
}

// The start of the file as a text-mode read gives it: CR LF becomes LF.
std::optional<std::string> ReadHeadAsText(const std::string& path) {
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return std::nullopt;
    std::array<char, kRawBytes> raw{};
    std::size_t have = 0;
    while (have < raw.size()) {
        const std::int64_t n = file->Read(raw.data() + have, raw.size() - have);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    const std::string decoded = DecodeSaved(std::string_view(raw.data(), have));
    std::string text;
    for (std::size_t i = 0; i < decoded.size() && text.size() < kHeadBytes; ++i)
        if (!(decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n'))
            text += decoded[i];
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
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

// The value of "key=value" on `line` (the key in any case, blanks around both and at the
// line's ends ignored), cut to its first zero byte and to `maxBytes`, without line ends.
std::optional<std::string> ValueAfter(std::string_view line, std::string_view key,
                                      std::size_t maxBytes) {
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !SameLetters(TrimBlanks(line.substr(0, equals)), key))
        return std::nullopt;
    return text::ToValidUtf8(TrimBlanks(line.substr(equals + 1)).substr(0, maxBytes));
}

}  // namespace

CardCredentials ReadCardCredentialsFile(const std::string& path) {
    CardCredentials result;
    std::optional<std::string> text = ReadHeadAsText(path);
    if (!text) return result;
    result.opened = true;
    LineReader lines(std::move(*text));
    if (auto line = lines.Next()) result.serial = ValueAfter(*line, "serial", kSerialBytes);
    if (auto line = lines.Next()) result.password = ValueAfter(*line, "pass", kPasswordBytes);
    return result;
}

void ReadCardCredentials(CPlovikDlg& window) {
    CardCredentials credentials = ReadCardCredentialsFile(kCredentialsName);
    if (!credentials.opened) return;
    if (credentials.serial) window.m_strSerial = *credentials.serial;
    if (credentials.password) window.m_strPassword = *credentials.password;
    // Otherwise the empty box gives no hint of a file that is there but not as expected.
    if (!credentials.serial || credentials.serial->empty())
        window.m_strStatus = MessageText(msg::kNoSerialInPassIni);
    window.UpdateData(false);
}

}  // namespace zem::app
