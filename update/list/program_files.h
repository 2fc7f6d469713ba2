// The program's own files in the working directory (the card's root), and the one list of
// them that a file-list name may never denote: the service's list is written by whoever is on
// the path to it, and none of these may be replaced by a listed file. A new name the program
// keeps in the card's root joins kOwnRootFiles here.
#pragma once

#include <string>
#include <string_view>

#include "app/card_credentials.h"
#include "update/list/client_names.h"

namespace zem::update {

using self_update::kClientName;
using self_update::kNewClientName;
using self_update::kOldClientName;
using self_update::kUpdaterCopyName;

// The record of what was installed, and the name it is written under before it replaces it.
inline constexpr const char* kVerDatPath = "ver.dat";
inline constexpr const char* kTemporarySuffix = ".tmp";
inline constexpr const char* kVerDatTemporaryName = "ver.dat.tmp";
// Where a card file's reply waits until it is moved into place; in the card's root, so that
// the move is a rename on one file system. A leftover from an interrupted run is removed at
// the next one.
inline constexpr const char* kStagingPath = "~zem-staging.tmp";
// The staging files of the downloads in flight at once, one per transfer: slots 1 to
// kMaxTransfers, as many as the most transfers a run may have. Each is refused as a list name
// like kOwnRootFiles.
inline constexpr unsigned kMaxTransfers = 256;
inline std::string TransferStagingPath(unsigned slot) {
    return "~zem-staging-" + std::to_string(slot) + ".tmp";
}
// A card file's transfer that ended early: the bytes received so far, and the record they
// belong to, so that the same run or a later one can ask for the rest alone.
inline constexpr const char* kPartialPath = "~zem-partial.tmp";
inline constexpr const char* kPartialRecordPath = "~zem-partial.rec";
// Where a new client's download waits until it is whole.
inline constexpr const char* kClientStagingPath = "~zem-client.tmp";

// The highest catalog manifest version this card accepted, so that an older one is refused.
inline constexpr const char* kCatalogVersionPath = "catalog.ver";
inline constexpr const char* kCatalogVersionTemporaryName = "catalog.ver.tmp";

inline constexpr std::string_view kOwnRootFiles[] = {
    kClientName,         kNewClientName,
    kOldClientName,      app::kCredentialsName,
    kVerDatPath,         kVerDatTemporaryName,
    kStagingPath,        kClientStagingPath,
    kCatalogVersionPath, kCatalogVersionTemporaryName,
    kPartialPath,        kPartialRecordPath,
};

}  // namespace zem::update
