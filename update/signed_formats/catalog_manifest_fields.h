// The pieces the manifest's reader and writer share. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zem::update {

inline constexpr std::size_t kManifestSignatureBytes = 64;
// "signature " and 128 hex digits and LF.
inline constexpr std::size_t kSignatureLineBytes = 10 + 2 * kManifestSignatureBytes + 1;
inline constexpr std::uint64_t kMaxCatalogVersion = (std::uint64_t{1} << 63) - 1;
inline constexpr std::int64_t kLatestManifestTime = 253402300799;  // 9999-12-31T23:59:59Z

// Exactly 2 × `bytes` lowercase hex digits into `out`.
bool ParseLowerHex(std::string_view text, unsigned char* out, std::size_t bytes);
// Decimal digits with no sign and no leading zero, not above `max`.
std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t max);
// A card name the format can carry: UTF-8, 1 to 247 bytes, no control character.
bool IsManifestName(std::string_view name);

}  // namespace zem::update
