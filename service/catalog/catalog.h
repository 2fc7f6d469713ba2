// The catalog folder, read into memory once per load: every file below card/ as one list
// record (sorted by name, with its MD5 and, for a large file, its block index kept in blocks/), the
// versions of catalog.tsv, the current client (client/zem.exe with client/version), the manual
// (manual/*.pdf), an optional site/ and the vendor's signed manifest.txt. A load is immutable;
// sessions keep the load they logged in with. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/catalog/file_list_encoder.h"

namespace zem::service {

// What a file on disk looked like when it was read, to notice later changes.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

std::optional<FileStamp> StampOf(const std::filesystem::path& path);

struct CatalogFile {
    FileListEntry entry;
    std::filesystem::path path;
    FileStamp stamp;
    // The file's block index (block_index_file.h); null for a file too small to get one.
    std::shared_ptr<const std::string> blockIndex;
};

struct ClientRelease {
    std::filesystem::path path;
    FileStamp stamp;
    std::uint32_t version = 0;
};

struct ManualFile {
    std::filesystem::path path;
    FileStamp stamp;
    std::string name;  // file name, e.g. "zem_manual.pdf"
};

struct Catalog {
    std::vector<CatalogFile> files;  // sorted by name; a list index is a position here
    std::string fileList;            // the encoded 'L' answer for `files`
    // The vendor's signed manifest (manifest.txt) as it is, served to the program unread; empty
    // when the catalog has none.
    std::string manifest;
    // Its signed appendix (manifest-blocks.txt: the block indexes' digests), likewise unread.
    std::string manifestBlocks;
    // SHA-256 in hex of fileList (and of the manifest when there is one): the same list and
    // manifest, the same key, so that every instance serves a session the same manifest.
    std::string key;
    std::optional<ClientRelease> client;
    std::optional<ManualFile> manual;
    std::filesystem::path siteDir;  // empty without a site/ folder
};

struct CatalogLoad {
    std::shared_ptr<const Catalog> catalog;  // null when the load failed
    std::string error;
    std::vector<std::string> warnings;  // files left out and other oddities
};

// Reads `dir`. Digests of `previous` are reused for files whose size and time are unchanged,
// so a reload does not read the whole card again.
CatalogLoad LoadCatalog(const std::filesystem::path& dir, const Catalog* previous);

}  // namespace zem::service
