// Whether a file list carries the whole signed catalog: a file the manifest names and the list
// leaves out would stay on the card as it is, however old, so a list that drops one is as
// untrustworthy as one that changes one. Update worker thread.
#pragma once

#include <vector>

#include "update/list/update_file_record.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::update {

// The first file of `manifest` (in its order) that `records` do not name and that the card
// does not already hold with the manifest's size and SHA-256; null when there is none.
const ManifestFile* FirstFileLeftOut(const CatalogManifest& manifest,
                                     const std::vector<UpdateFileRecord>& records);

}  // namespace zem::update
