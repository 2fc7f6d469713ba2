// Block indexes of the card files: for each block of a file its rolling checksum and a short
// strong digest, so that the program can find the blocks it already holds in its old copy and
// ask for the others alone. Made once per content and kept in the catalog folder's blocks/
// (named by the file's MD5 and size), so that a reload and every instance that shares the
// folder read it instead of making it again. Any thread.
//
// Bytes, all numbers little-endian: "ZBI1", u32 block size, u64 file size, then per block a u32
// rolling checksum and the first 8 bytes of the SHA-256 of the block (the last block filled up
// with zeros to the block size, for both). The block size is the smallest power of two not below
// the square root of the file's size, within 1 KiB and 64 KiB.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "service/catalog/file_list_encoder.h"

namespace zem::service {

// Smaller files get no index: at the rates a card is updated over, such a file crosses the
// link within the index's own round trip, so asking for the index would cost more than it saves.
inline constexpr std::uint64_t kMinIndexedFileBytes = 256 * 1024;

// A kept index no catalog names is removed once nobody has read or written it for this long.
// Every instance sharing the folder reads its catalog's indexes at its load (which renews their
// time) and serves them from memory after, so a removal never takes an index from an instance
// that serves it; one that is loading as another removes it only makes it again. The age keeps
// instances a day apart in their reloads from making one another's indexes again and again.
inline constexpr std::chrono::hours kStaleIndexAge{24};

std::uint32_t IndexBlockSize(std::uint64_t fileSize);

// The name a content's index is kept under: its MD5 in hex and its size.
std::string KeptIndexName(const Md5Digest& digest, std::uint64_t size);

// The index of the file at `path`, which must be `size` bytes long; nothing on a read error or
// when the file has another size.
std::optional<std::string> BuildBlockIndex(const std::filesystem::path& path, std::uint64_t size);

// The index kept in `indexDir` for this content, made and stored there when it is missing or
// not whole. A folder that cannot be written leaves the index in memory only (`warning` says
// so). Nothing when the file cannot be read.
std::shared_ptr<const std::string> KeptBlockIndex(const std::filesystem::path& indexDir,
                                                  const std::filesystem::path& path,
                                                  const Md5Digest& digest, std::uint64_t size,
                                                  std::string& warning);

// Removes from `indexDir` the kept indexes whose names `named` does not hold, and the temporary
// files of writers that stopped halfway, when older than kStaleIndexAge. Nothing else there is
// touched. Errors leave a file where it is.
void RemoveStaleBlockIndexes(const std::filesystem::path& indexDir,
                             const std::set<std::string>& named);

}  // namespace zem::service
