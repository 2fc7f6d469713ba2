#include "update/card_files/retry_and_resume.h"

#include <algorithm>
#include <string>
#include <thread>

#include "platform/files.h"
#include "update/card_files/kept_bytes.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

// A resumed file is only as good as its kept bytes: the whole file's digest must be the one
// the record or the manifest gives.
bool DigestAgrees(const ReceivedReply& reply, const UpdateFileRecord& record,
                  const digest::Sha256Digest* signedSha) {
    if (signedSha) return reply.sha256 && *reply.sha256 == *signedSha;
    return reply.digest && std::equal(reply.digest->begin(), reply.digest->end(), record.digest);
}

// An answer is exactly its record: a body of another size is not the file, whatever its digest.
bool SizeAgrees(const ReceivedReply& reply, const UpdateFileRecord& record) {
    return reply.length - static_cast<std::int64_t>(kFilePrefixBytes) ==
           static_cast<std::int64_t>(record.size);
}

// A whole reply that is not the record's file: of another size, or resumed onto kept bytes
// that were not its beginning. One without the prefix is no card file at all, and a fresh one
// under the manifest meets the manifest's own check next; each is refused as such.
bool Disagrees(const ReceivedReply& reply, const UpdateFileRecord& record,
               const digest::Sha256Digest* signedSha) {
    if (reply.reception != Reception::Received || !reply.prefixOk) return false;
    if (reply.resumed) return !SizeAgrees(reply, record) || !DigestAgrees(reply, record, signedSha);
    return !signedSha && !SizeAgrees(reply, record);
}

// A reply received elsewhere, as if ReceiveIntoStaging had given it: kept bytes it left move
// to the staging name, to be gone on from there.
ReceivedReply TakeOver(const ReceivedReply& first) {
    ReceivedReply reply = first;
    if (!reply.partialLeft || reply.staging == kStagingPath) return reply;
    RemoveStagingFile();
    if (!platform::RenameReplace(reply.staging, kStagingPath)) {
        RemoveStagingFile(reply.staging);
        reply.partialLeft = false;
        return reply;
    }
    reply.staging = kStagingPath;
    return reply;
}

}  // namespace

ReceivedReply ReceiveCardFile(net::HttpSession& session, const UpdateFileRecord& record,
                              std::int64_t index, std::uint64_t maxReplyBytes,
                              const digest::Sha256Digest* signedSha, const ReceiveRetries& retries,
                              const ReceivedReply* firstReply) {
    const std::string description = DescribePartial(record, signedSha);
    std::int64_t kept =
        firstReply ? 0 : TakePartial(description, std::string(NameOf(record)), record.size);
    bool restarted = false;
    ReceivedReply reply;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 0 && firstReply) {
            reply = TakeOver(*firstReply);
        } else {
            PrepareFileRequest(session, index);
            reply =
                ReceiveIntoStaging(session, maxReplyBytes, signedSha != nullptr, kept, record.size);
        }
        if (Disagrees(reply, record, signedSha)) {
            RemoveStagingFile(reply.staging);
            if (reply.resumed && !restarted) {
                restarted = true;
                kept = 0;
                continue;
            }
            reply.reception = Reception::TransferFailed;
            return reply;
        }
        if (reply.reception != Reception::TransferFailed || attempt >= retries.count) break;
        kept = reply.partialLeft ? reply.length - static_cast<std::int64_t>(kFilePrefixBytes) : 0;
        std::this_thread::sleep_for(retries.wait);
    }
    if (reply.partialLeft) KeepPartial(description);
    return reply;
}

}  // namespace zem::update
