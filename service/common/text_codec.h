// Small text helpers for outside input: strict form decoding, hex fields, UTF-8 checks.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::service {

using FormFields = std::map<std::string, std::string, std::less<>>;

// Decodes an application/x-www-form-urlencoded body. Refuses a pair without '=', an empty
// pair, a bad %-escape and a name given twice (so no extra parameter can replace a value).
std::optional<FormFields> DecodeForm(std::string_view body);

// The value of `name`, or nullopt when the field is missing.
std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name);

// Uppercase or lowercase hex digits, two per byte; nullopt for an odd length or a non-digit.
std::optional<std::string> DecodeHex(std::string_view hex);

std::string EncodeHex(const std::uint8_t* bytes, std::size_t count);

bool IsValidUtf8(std::string_view text);

// Percent-encodes everything but unreserved characters (for a name put into a URL path).
std::string EncodeUrlPathSegment(std::string_view text);

}  // namespace zem::service
