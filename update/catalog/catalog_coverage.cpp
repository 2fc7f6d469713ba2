#include "update/catalog/catalog_coverage.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "digest/file_digest.h"
#include "update/list/card_path_check.h"
#include "update/list/create_folder_path.h"

namespace zem::update {
namespace {

// A name the program would refuse, or a path through a folder link, is never the card's copy.
bool CardHolds(const ManifestFile& file) {
    if (!IsUsableCardPath(file.name) || HasLinkedFolder(file.name)) return false;
    digest::Sha256Digest sha256{};
    return digest::Sha256FileOfSize(file.name, file.size, sha256) && sha256 == file.sha256;
}

}  // namespace

const ManifestFile* FirstFileLeftOut(const CatalogManifest& manifest,
                                     const std::vector<UpdateFileRecord>& records) {
    std::unordered_set<std::string_view> listed;
    listed.reserve(records.size());
    for (const UpdateFileRecord& record : records) listed.insert(NameOf(record));
    for (const ManifestFile& file : manifest.files) {
        if (!listed.contains(file.name) && !CardHolds(file)) return &file;
    }
    return nullptr;
}

}  // namespace zem::update
