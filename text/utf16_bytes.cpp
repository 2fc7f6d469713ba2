#include "text/utf16_bytes.h"

#include <cstdint>

#include "text/utf8.h"

namespace zem::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

}  // namespace

std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order) {
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(order == ByteOrder::Little ? a | b << 8 : b | a << 8);
    };
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (IsHigh(u) && i + 1 < units && IsLow(unit(i + 1))) {
            AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, IsHigh(u) || IsLow(u) ? kReplacement : char32_t{u});
        }
    }
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace zem::text
