// The binary file-list answer: the tag 'L', one byte, a big-endian record count, then one
// 284-byte record per card file (name, big-endian size, version stamp, version-check flag,
// MD5). Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::service {

using Md5Digest = std::array<std::uint8_t, 16>;
using VersionStamp = std::array<std::uint8_t, 15>;

inline constexpr std::size_t kRecordSize = 284;
inline constexpr std::size_t kNameFieldSize = 248;
inline constexpr std::size_t kListHeaderSize = 4;
inline constexpr std::size_t kMaxRecords = 65535;

struct FileListEntry {
    std::string name;  // card path with backslashes, UTF-8
    std::uint32_t size = 0;
    VersionStamp version{};
    std::uint8_t versionCheck = 0;
    Md5Digest digest{};
};

// A name fits its field with the zero byte behind it and holds no zero byte of its own.
bool IsEncodableName(std::string_view name);

// The whole answer, or nullopt when a name does not fit or there are too many entries.
std::optional<std::string> EncodeFileList(const std::vector<FileListEntry>& entries);

}  // namespace zem::service
