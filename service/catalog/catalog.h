// The catalog folder, read into memory once per load: every file below card/ as one list
// record (sorted by name, with its MD5), the versions of catalog.tsv, the current client
// (client/zem.exe with client/version), the manual (manual/*.pdf) and an optional site/.
// A load is immutable; sessions keep the load they logged in with. Any thread.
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
    std::string key;                 // SHA-256 of fileList in hex: the same list, the same key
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
