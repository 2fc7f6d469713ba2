// One card file's reply into the staging file, as whole as the link allows: bytes kept from a
// transfer of the same record that ended early are gone on from, a transfer that ends early is
// retried from where it stopped a few times, and a resumed file whose digest disagrees is
// fetched once more from the start. What a transfer leaves when the retries are spent stays for
// a later run. Update worker thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "digest/sha256.h"
#include "update/card_files/stage_and_install.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

struct UpdateFileRecord;

struct ReceiveRetries {
    int count = 3;                         // after the first transfer
    std::chrono::milliseconds wait{1000};  // before each of them
};

// With `signedSha` the manifest is in force: the reply's SHA-256 is taken and judged against
// it; otherwise the MD5 is taken, and a resumed file is judged against the list's digest. A
// resumed file that still disagrees after the fetch from the start ends as TransferFailed,
// with the staging file removed. A body that is not the record's size disagrees the same way
// (a resumed one is fetched once more from the start, any other ends as TransferFailed), except
// a fresh one under the manifest: the caller's check against the manifest refuses it.
// With `firstReply` the first transfer already ran, from the start, beside others into a
// staging file of its own (DownloadLookahead): its outcome counts as the first transfer's, and
// what it left is gone on from as if it were the first transfer's.
ReceivedReply ReceiveCardFile(net::HttpSession& session, const UpdateFileRecord& record,
                              std::int64_t index, std::uint64_t maxReplyBytes,
                              const digest::Sha256Digest* signedSha,
                              const ReceiveRetries& retries = {},
                              const ReceivedReply* firstReply = nullptr);

}  // namespace zem::update
