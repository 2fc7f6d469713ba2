// MD5 (and SHA-256) digests and sizes of card files, the facts the update engine compares with the
// service's file list. Paths are card paths in UTF-8 (see platform/files.h). Any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "digest/md5.h"
#include "digest/sha256.h"

namespace zem::digest {

using Digest = Md5Digest;

// Longest path, in UTF-16 code units, that HashFile and QueryFileSize accept.
inline constexpr std::size_t kMaxDigestPathUnits = 1023;

// The MD5 digest of the file's contents as 32 lowercase hex digits; the 16 bytes go to
// `digestOut`. Nothing on any failure (missing file, folder, read error, path that is not
// UTF-8 or is too long), and `digestOut` is then left as it was.
std::optional<std::string> HashFile(const std::string& path, std::span<std::uint8_t, 16> digestOut);

// HashFile for a file of exactly `size` bytes: true with the digest in `digestOut` when the
// file has that size and was read whole; false otherwise (a file of another size is not read).
// One open serves both facts, so a card of many small files costs no lookup per file beyond it.
// With `stop`, false as soon as it is seen true between two reads.
bool HashFileOfSize(const std::string& path, std::int64_t size,
                    std::span<std::uint8_t, 16> digestOut, const std::atomic<bool>* stop = nullptr);

// HashFileOfSize with the file's SHA-256.
bool Sha256FileOfSize(const std::string& path, std::int64_t size,
                      std::span<std::uint8_t, kSha256Bytes> digestOut,
                      const std::atomic<bool>* stop = nullptr);

// "%02x" of each byte, in digest order.
std::string DigestToHex(std::span<const std::uint8_t> digest);

// The file's size in bytes; -1 when it cannot be examined (missing, not a regular file, or a
// path HashFile would refuse), so that both name the same file or none.
std::int64_t QueryFileSize(const std::string& path);

}  // namespace zem::digest
