// pass.ini as a card may carry it: the input is written as the file and read; each value is
// compared with a reading of the same bytes done here (text mode, 99-byte line reads, the key
// at the line's start, the value cut to its limit, to a zero byte and without its line end).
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

std::optional<std::string> RawValue(std::optional<std::string_view> line, std::string_view key,
                                    std::size_t limit) {
    if (!line || line->substr(0, key.size()) != key) return std::nullopt;
    std::string value(line->substr(key.size(), limit));
    value = value.substr(0, value.find('\0'));
    for (int i = 0; i < 2 && !value.empty(); ++i) {
        if (value.back() == '\r' || value.back() == '\n') value.pop_back();
    }
    return value;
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

    std::string text = AsTextMode(file);
    std::size_t at = 0;
    std::optional<std::string_view> first = NextLine(text, at);
    std::optional<std::string_view> second = NextLine(text, at);
    CheckValue(read.serial, RawValue(first, "serial=", 9));
    CheckValue(read.password, RawValue(second, "pass=", 19));
    return 0;
}
