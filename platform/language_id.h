// Locale names ("ja_JP.UTF-8", "de", "ja:en") turned into Windows language ids.
#pragma once

#include <cstdint>
#include <string_view>

namespace zem::platform {

constexpr std::uint16_t kLangJapanese = 0x0411;
constexpr std::uint16_t kLangEnglishUs = 0x0409;

// The first entry of a colon-separated list counts; "C", "POSIX" and unknown names give English
// (US).
std::uint16_t LanguageIdFromLocale(std::string_view locale);

}  // namespace zem::platform
