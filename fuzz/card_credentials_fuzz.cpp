// pass.ini as a card may carry it: the input is written as the file and read; each value is
// compared with a reading of the same bytes done here (a UTF-8 byte order mark dropped, text
// mode, 99-byte line reads, the line cut at a zero byte and without its line end, the key in
// any case before "=", blanks around both, the value cut to its limit). A UTF-16 file is
// decoded first, which the unit tests cover; here its values need only be valid UTF-8.
#include <cctype>
#include <optional>

#include "app/card_credentials.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string AsTextMode(std::string_view raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    return text;
}

// One read of at most 99 bytes, ending after a line feed; nothing at the end of the text.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return std::nullopt;
    std::size_t feed = text.find('\n', at);
    std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    end = std::min(end, at + 99);
    std::string_view line = text.substr(at, end - at);
    at = end;
    return line;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsKey(std::string_view text, std::string_view key) {
    if (text.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != key[i]) return false;
    return true;
}

std::optional<std::string> RawValue(std::optional<std::string_view> line, std::string_view key,
                                    std::size_t limit) {
    if (!line) return std::nullopt;
    std::string_view text = line->substr(0, line->find('\0'));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !IsKey(Trimmed(text.substr(0, equals)), key))
        return std::nullopt;
    return std::string(Trimmed(text.substr(equals + 1)).substr(0, limit));
}

void CheckValue(const std::optional<std::string>& got, const std::optional<std::string>& raw) {
    ZEM_FUZZ_CHECK(got.has_value() == raw.has_value());
    if (!got) return;
    ZEM_FUZZ_CHECK(zem::fuzz::IsValidUtf8(*got));
    if (zem::fuzz::IsValidUtf8(*raw)) ZEM_FUZZ_CHECK(*got == *raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file = zem::fuzz::AsText(data, size);
    const std::string path = zem::fuzz::ScratchFolder::Put("pass.ini", file);
    zem::app::CardCredentials read = zem::app::ReadCardCredentialsFile(path);
    ZEM_FUZZ_CHECK(read.opened);

    if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        for (const auto* value : {&read.serial, &read.password})
            if (*value) ZEM_FUZZ_CHECK(zem::fuzz::IsValidUtf8(**value));
        return 0;
    }
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    std::string text = AsTextMode(file);
    std::size_t at = 0;
    std::optional<std::string_view> first = NextLine(text, at);
    std::optional<std::string_view> second = NextLine(text, at);
    CheckValue(read.serial, RawValue(first, "serial", 9));
    CheckValue(read.password, RawValue(second, "pass", 19));
    return 0;
}
