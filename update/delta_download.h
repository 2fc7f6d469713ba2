// A changed card file made from its old copy on the card: the service's block index of the new
// file, a scan of the old copy for the blocks it still holds, and get.php asked with Range for
// the others alone. The file goes together in the staging file, is checked whole (the list's
// size and MD5, and with the manifest its SHA-256) and is then handed over as a received reply,
// to be installed as any other download. Any doubt gives nothing, with the staging file removed,
// and the caller fetches the file whole. Update worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "digest/sha256.h"
#include "net/http_session.h"
#include "update/card_file_download.h"

namespace zem::update {

struct UpdateFileRecord;

// The most bytes asked for in one range, which the answer holds in memory.
inline constexpr std::uint64_t kMaxRangeBytes = 4u << 20;

struct DeltaRequest {
    net::HttpSession& session;
    const UpdateFileRecord& record;
    std::int64_t index;  // in the list
    // With the manifest in force: its digests of the file and of the file's index.
    const digest::Sha256Digest* signedSha = nullptr;
    const digest::Sha256Digest* signedIndexSha = nullptr;
    // Called with the bytes of the new file written so far.
    std::function<void(std::uint64_t written)> progress;
    // The session's own progress callback, which it gets back at the end.
    net::ProgressCallback sessionProgress;
};

// Whether the record's card file is an old copy to build from: a regular file of the card,
// reached through no link, of a record large enough to have an index. With the manifest in
// force the caller also needs the manifest's digest of that index.
bool HasOldCopy(const UpdateFileRecord& record);

// The record's file in kStagingPath, as ReceiveIntoStaging would give a whole reply of it.
std::optional<ReceivedReply> AssembleFromOldCopy(const DeltaRequest& request);

}  // namespace zem::update
