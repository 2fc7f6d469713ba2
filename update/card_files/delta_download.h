// A changed card file made from its old copy on the card: the service's block index of the new
// file, a scan of the old copy for the blocks it still holds, and get.php asked with Range for
// the others alone. The file goes together in the staging file, is checked whole (the list's
// size and MD5, and with the manifest its SHA-256) and is then handed over as a received reply,
// to be installed as any other download. Any doubt gives nothing, with the staging file removed,
// and the caller fetches the file whole. Update worker thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/sha256.h"
#include "net/http_session.h"
#include "update/card_files/block_assembly.h"
#include "update/card_files/stage_and_install.h"

namespace zem::platform {
class File;
}

namespace zem::update {

struct UpdateFileRecord;
class OldCopyAssembly;

// The most bytes asked for in one range, which the answer holds in memory, and the most ranges
// in flight at once: their answers stay within a few MiB.
inline constexpr std::uint64_t kMaxRangeBytes = 1u << 20;
inline constexpr std::size_t kMaxRangesAhead = 8;

// Readies `session` to ask get.php for bytes `range` of record `index`'s file alone.
void PrepareRangeRequest(net::HttpSession& session, std::int64_t index, const ByteRange& range);
// Whether the answer `session` received is exactly that range of a file of `fileSize` bytes.
bool IsRangeAnswer(const net::HttpSession& session, net::TransferResult result,
                   const ByteRange& range, std::uint64_t fileSize);

// How a range request ended: `status` when `result` is OK.
struct RangeAnswer {
    net::TransferResult result = net::kTransferOk;
    long status = 0;
};

// Transfers beside the session that ranges may go on, taken back in the order begun.
class RangeTransfers {
  public:
    virtual ~RangeTransfers() = default;
    // Starts asking for `range` of record `index`; false when no transfer is free.
    virtual bool Begin(std::int64_t index, const ByteRange& range) = 0;
    // Waits for the oldest range begun: its bytes when the answer is exactly the range.
    virtual std::optional<std::string> TakeOldest(std::uint64_t fileSize, RangeAnswer& answer) = 0;
    // Abandons every range still in flight.
    virtual void AbandonAll() = 0;
};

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
    // Transfers beside the session for ranges ahead; none: one range after another on it.
    RangeTransfers* beside = nullptr;
};

// Wakes whoever waits for any of several threads to end its work. Any thread.
class WorkEnded {
  public:
    // Call after the work's own end is visible to `Await`'s test.
    void Note();
    // Waits until `ended` is true, tested each time a thread notes its end.
    template <class Ended>
    void Await(Ended ended) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, ended);
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
};

// The record's index and the scan of its old copy for the index's blocks, begun on a thread of
// its own as soon as the record is known to want it, so that the scan runs beside the worker's
// reading of the same copy for its judgement and beside the transfers. Made and ended on the
// update worker.
class OldCopyScan {
  public:
    // Fetches the index on the request's session and starts the scan; nothing when the index is
    // refused or the copy cannot be opened. `ended`, when given, is noted as each part ends.
    static std::unique_ptr<OldCopyScan> Begin(const DeltaRequest& request,
                                              std::shared_ptr<WorkEnded> ended = nullptr);
    // Stops the scan and waits for its thread: it ends within one read.
    ~OldCopyScan();
    OldCopyScan(const OldCopyScan&) = delete;
    OldCopyScan& operator=(const OldCopyScan&) = delete;

    // Waits for the scan: where the copy holds each block; nothing on a read error.
    const std::optional<digest::BlockSources>& Sources();
    // Whether every part has ended, without waiting.
    bool Ended() const { return running_ == 0; }
    // Once the scan has ended and found that the copy lacks blocks of the new file (so that it
    // cannot be current), starts the assembly before the file's turn, the bar left alone;
    // whether it did.
    bool BeginAssembly(const DeltaRequest& request);
    // The assembly begun, if any, takes its ranges while `goOn` says so.
    void TakeRangesWhile(const std::function<bool()>& goOn);
    // The assembly begun, if any.
    std::unique_ptr<OldCopyAssembly> TakeAssembly();
    const digest::BlockIndex& Index() const { return index_; }
    platform::File& Copy() { return *copies_.front(); }
    // The copy's size when it was opened.
    std::int64_t CopySize() const { return oldSize_; }

  private:
    // One open of the copy per part, each standing at its part's first byte; the parts are
    // scanned side by side, each on a thread of its own.
    OldCopyScan(digest::BlockIndex index, std::vector<std::unique_ptr<platform::File>> copies,
                std::vector<digest::ScanPart> parts, std::shared_ptr<WorkEnded> ended);
    void Join();

    digest::BlockIndex index_;
    digest::BlockLookup lookup_;
    std::vector<std::unique_ptr<platform::File>> copies_;  // the first is Copy()
    std::vector<digest::ScanPart> parts_;
    std::int64_t oldSize_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<std::optional<digest::BlockSources>> found_;  // per part
    std::atomic<int> running_;                                // parts still scanning
    std::vector<std::thread> threads_;
    std::shared_ptr<WorkEnded> ended_;
    std::optional<digest::BlockSources> sources_;
    bool joined_ = false;
    // Last: it writes from the copy and the sources, and goes first.
    std::unique_ptr<OldCopyAssembly> assembly_;
};

// How many parts a copy of `size` bytes is scanned in, with `cores` processors: one less than
// the processors (one reads the copy for its judgement meanwhile), each part of 8 MiB at least.
std::size_t ScanPartsFor(std::int64_t size, unsigned cores);

// Whether the record's card file is an old copy to build from: a regular file of the card,
// reached through no link, of a record large enough to have an index. With the manifest in
// force the caller also needs the manifest's digest of that index.
bool HasOldCopy(const UpdateFileRecord& record);

// The record's file in kStagingPath, as ReceiveIntoStaging would give a whole reply of it, from
// `scan` when it is the record's (begun with the same request), else from a scan begun now.
std::optional<ReceivedReply> AssembleFromOldCopy(const DeltaRequest& request,
                                                 OldCopyScan* scan = nullptr);

}  // namespace zem::update
