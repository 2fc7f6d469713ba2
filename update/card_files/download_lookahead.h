// The downloads of the coming records, started while the current one is received, so that a
// list of many changed files costs its round trips side by side rather than one after another:
// get.php requests in flight on siblings of the update session (`streams` of them when the
// session speaks HTTP/2, so that they share its one connection; `connections` otherwise), each
// into a staging file of its own (the session itself keeps the retries and the closing notice). The
// worker still takes every judgement and every reply in list order, and gets the same ones as
// before: a reply received ahead waits in its staging file until its record's turn; a record whose
// file turned current by then drops its reply; a transfer ahead is its record's first transfer, and
// one that ended early is retried at the record's turn as ever. With one transfer, or for the
// updater run, every reply is asked for at its turn. Update worker thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/worker_job.h"
#include "digest/file_digest.h"
#include "digest/sha256.h"
#include "net/http_session.h"
#include "update/card_files/delta_download.h"
#include "update/card_files/judge_lookahead.h"
#include "update/card_files/stage_and_install.h"
#include "update/catalog/signed_block_indexes.h"
#include "update/list/update_file_record.h"
#include "update/list/ver_dat.h"

namespace zem::net {
class TransferPool;
}  // namespace zem::net

namespace zem::update {

struct DownloadSetup {
    const app::WorkerJob& job;
    net::HttpSession& session;
    const std::vector<UpdateFileRecord>& records;
    const VerDatIndex& verDat;
    CardFileLookahead& cards;
    const std::vector<digest::Sha256Digest>*
        signedDigests;  // per record, with the manifest in force
    std::uint64_t maxReplyBytes;
    unsigned connections;  // 1 to kMaxConnections: over HTTP/1.1
    unsigned streams;      // 1 to kMaxTransfers: over HTTP/2
    // With the manifest in force: its digests of the block indexes. Without them, or without
    // the manifest, no file is built from its old copy.
    SignedBlockIndexes* signedIndexes = nullptr;
};

class DownloadLookahead {
  public:
    // The setup's objects must outlive this one. Removes staging files a stopped run left.
    explicit DownloadLookahead(const DownloadSetup& setup);
    // Abandons what is still in flight and removes every staging file of its own.
    ~DownloadLookahead();
    DownloadLookahead(const DownloadLookahead&) = delete;
    DownloadLookahead& operator=(const DownloadLookahead&) = delete;

    // As CardFileLookahead::Take: the judgement of record `index` at its turn.
    std::optional<digest::Digest> Take(std::size_t index);
    // A file on the card was written or replaced.
    void CardChanged();
    // Record `index`'s reply, as ReceiveCardFile gives it; `staging` names where it lies.
    ReceivedReply Receive(std::size_t index);

  private:
    class PoolRanges;  // download_lookahead_delta.cpp

    struct Judged {
        std::optional<digest::Digest> verdict;
        std::uint64_t generation = 0;  // of the card when it was made
    };
    struct Transfer {
        std::size_t index = 0;
        bool busy = false;  // started for `index` and not handed over yet
    };

    void ReleaseBefore(std::size_t current);
    void StartCurrent(std::size_t current);
    void Fill(std::size_t current);
    std::optional<unsigned> FreeSlot() const;
    std::optional<unsigned> SlotOf(std::size_t index) const;
    bool WorthFetchingAhead(std::size_t index);
    bool FromOldCopy(std::size_t index);
    const digest::Sha256Digest* SignedIndexDigest(std::size_t index);
    net::ProgressCallback SessionProgress() const;
    DeltaRequest DeltaRequestFor(std::size_t index, RangeTransfers* beside);
    bool JudgedBeforeItsIndex(std::size_t index) const;
    std::optional<digest::Digest> JudgeCurrent(std::size_t index);
    void ScanAhead(std::size_t index);
    void DropScan(std::size_t index);
    void BeginAssemblyEarly(std::size_t index, const std::atomic<bool>& judged);
    RangeTransfers* BesideRanges();
    std::optional<ReceivedReply> AssembleCurrent(std::size_t index);
    void StartAhead(unsigned slot, std::size_t index);
    ReceivedReply Collect(unsigned slot);
    void Release(unsigned slot);
    void OpenPool();
    const digest::Sha256Digest* SignedDigest(std::size_t index) const;

    DownloadSetup setup_;
    unsigned inFlight_ = 1;  // the most get.php requests in flight, as the protocol allows
    std::map<std::size_t, Judged> judged_;  // taken from `cards` ahead of their turn
    std::size_t judgedEnd_ = 0;             // the first record `cards` has not judged
    std::size_t nextAhead_ = 0;             // the first record not yet looked at for fetching
    std::uint64_t generation_ = 0;
    std::string keptPartialName_;  // its record is fetched at its turn, to go on from the bytes
    std::string partialName_;      // the same, whatever the transfers; not built from an old copy
    std::unique_ptr<net::TransferPool> pool_;
    std::vector<Transfer> transfers_;  // one per sibling of the session
    std::vector<std::string> staging_;
    std::size_t current_ = 0;
    std::unique_ptr<RangeTransfers> besideRanges_;  // ranges of the file built from its old copy
    std::unique_ptr<OldCopyScan> scan_;             // of record scanIndex_'s old copy, begun ahead
    std::size_t scanIndex_ = 0;
};

}  // namespace zem::update
