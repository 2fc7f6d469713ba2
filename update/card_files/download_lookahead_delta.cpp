// The lookahead's part in building a changed file from its old copy: which records are built
// so, and their missing ranges on the transfers run beside the session (free ones only, so that
// the downloads begun ahead go on). Update worker thread.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "digest/block_index.h"
#include "digest/file_digest.h"
#include "net/transfer_pool.h"
#include "platform/trace.h"
#include "update/card_files/delta_download.h"
#include "update/card_files/download_lookahead.h"
#include "update/card_files/file_progress.h"
#include "update/card_files/judge.h"

namespace zem::update {
namespace {

// Below this a copy's judgement is over in a few milliseconds, and nothing is gained by running
// the scan beside it (the scan itself is made of parts of at least half this).
constexpr std::uint64_t kJudgeBesideScanBytes = 16 << 20;

}  // namespace

class DownloadLookahead::PoolRanges final : public RangeTransfers {
  public:
    explicit PoolRanges(DownloadLookahead& owner) : owner_(owner) {}
    ~PoolRanges() override { AbandonAll(); }

    bool Begin(std::int64_t index, const ByteRange& range) override {
        const std::optional<unsigned> slot = owner_.FreeSlot();
        if (!owner_.pool_ || !slot) return false;
        PrepareRangeRequest(owner_.pool_->Sibling(*slot), index, range);
        // No record's: its bytes move the bar only once written.
        owner_.transfers_[*slot] = Transfer{kNoRecord, true};
        owner_.pool_->Start(*slot);
        inFlight_.push_back({*slot, range});
        return true;
    }

    std::optional<std::string> TakeOldest(std::uint64_t fileSize, RangeAnswer& answer) override {
        const InFlight oldest = inFlight_.front();
        inFlight_.pop_front();
        const net::TransferResult result = owner_.pool_->Wait(oldest.slot);
        net::HttpSession& sibling = owner_.pool_->Sibling(oldest.slot);
        answer = {result, result == net::kTransferOk ? sibling.ResponseCode() : 0};
        std::optional<std::string> bytes;
        if (IsRangeAnswer(sibling, result, oldest.range, fileSize)) bytes.emplace(sibling.Reply());
        sibling.ClearReply();
        owner_.transfers_[oldest.slot].busy = false;
        return bytes;
    }

    void AbandonAll() override {
        for (const InFlight& range : inFlight_) {
            owner_.pool_->Abandon(range.slot);
            owner_.pool_->Sibling(range.slot).ClearReply();
            owner_.transfers_[range.slot].busy = false;
        }
        inFlight_.clear();
    }

  private:
    static constexpr std::size_t kNoRecord = SIZE_MAX;
    struct InFlight {
        unsigned slot;
        ByteRange range;
    };

    DownloadLookahead& owner_;
    std::deque<InFlight> inFlight_;
};

// A changed file whose old copy is on the card is built from it at its turn; bytes kept of an
// earlier transfer of it are gone on from instead.
bool DownloadLookahead::FromOldCopy(std::size_t index) {
    const UpdateFileRecord& record = setup_.records[index];
    if (!partialName_.empty() && NameOf(record) == partialName_) return false;
    if (!HasOldCopy(record)) return false;
    return !setup_.signedDigests || SignedIndexDigest(index);
}

// Asked for at the first file that could use it; meanwhile the bar stays the current file's.
const digest::Sha256Digest* DownloadLookahead::SignedIndexDigest(std::size_t index) {
    if (!setup_.signedIndexes) return nullptr;
    setup_.session.SetProgressCallback({});
    const digest::Sha256Digest* digest = setup_.signedIndexes->Of(index);
    setup_.session.SetProgressCallback(SessionProgress());
    return digest;
}

net::ProgressCallback DownloadLookahead::SessionProgress() const {
    const app::WorkerJob& job = setup_.job;
    return [&job](std::int64_t total, std::int64_t now, std::int64_t upTotal, std::int64_t upNow) {
        return OnFileProgress(job, total, now, upTotal, upNow);
    };
}

// Under a manifest the index's digest is asked for here, once per run.
DeltaRequest DownloadLookahead::DeltaRequestFor(std::size_t index, RangeTransfers* beside) {
    const app::WorkerJob& job = setup_.job;
    const std::uint32_t size = setup_.records[index].size;
    return {
        .session = setup_.session,
        .record = setup_.records[index],
        .index = static_cast<std::int64_t>(index),
        .signedSha = SignedDigest(index),
        .signedIndexSha = setup_.signedDigests ? SignedIndexDigest(index) : nullptr,
        .progress =
            [&job, size](std::uint64_t written) {
                OnFileProgress(job, size, static_cast<std::int64_t>(written), 0, 0);
            },
        .sessionProgress = SessionProgress(),
        .beside = beside,
    };
}

// Whether the copy is best judged before its index is asked for. So for a copy smaller than
// kJudgeBesideScanBytes, whose judgement is soon over: a card of current files would otherwise
// pay a request, a scan and its threads for each. And so when ver.dat says the card holds the
// listed file as the last run installed it: the judgement then most likely finds it current.
bool DownloadLookahead::JudgedBeforeItsIndex(std::size_t index) const {
    const UpdateFileRecord& record = setup_.records[index];
    if (record.size < kJudgeBesideScanBytes) return true;
    const std::string name(NameOf(record));
    if (digest::QueryFileSize(name) != static_cast<std::int64_t>(record.size)) return false;
    const UpdateFileRecord* installed =
        setup_.verDat.IsOpen() ? setup_.verDat.Find(NameOf(record)) : nullptr;
    if (!installed || installed->size != record.size) return false;
    return record.versionCheck != 0
               ? std::memcmp(installed->version, record.version, kVersionBytes) == 0
               : std::memcmp(installed->digest, record.digest, kDigestBytes) == 0;
}

// The current record's judgement. A copy that is most likely old is judged on a thread of its
// own while its index is fetched here and its scan starts, so that the judgement's read and the
// scan's go side by side. Should the scan end first and find blocks the copy lacks, the file's
// assembly starts while the judgement goes on. Scan and assembly are dropped should the copy
// turn out current all the same.
std::optional<digest::Digest> DownloadLookahead::JudgeCurrent(std::size_t index) {
    const UpdateFileRecord& record = setup_.records[index];
    if (record.size < digest::kMinIndexedFileBytes || (scan_ && scanIndex_ == index) ||
        JudgedBeforeItsIndex(index) || !FromOldCopy(index)) {
        return setup_.cards.Take(index);
    }
    std::optional<digest::Digest> verdict;
    std::atomic<bool> judged{false};
    const auto ended = std::make_shared<WorkEnded>();
    std::thread judge;
    try {
        judge = std::thread([&] {
            verdict = JudgeCardFile(record, setup_.verDat, nullptr, SignedDigest(index));
            platform::TracePhase("judged");
            judged = true;
            ended->Note();
        });
    } catch (const std::system_error&) {
        verdict = setup_.cards.Take(index);
        judged = true;
    }
    scan_ = OldCopyScan::Begin(DeltaRequestFor(index, nullptr), ended);
    scanIndex_ = index;
    if (scan_) {
        ended->Await([&] { return judged || scan_->Ended(); });
        if (!judged) BeginAssemblyEarly(index, judged);
    }
    if (judge.joinable()) judge.join();
    return verdict;
}

// The ranges go on the transfers beside the session, which open here when the assembly begins
// before the file's turn, and are taken while the judgement lasts: they only move while the
// worker waits for one. The judgement's end is seen once the range waited for has come.
void DownloadLookahead::BeginAssemblyEarly(std::size_t index, const std::atomic<bool>& judged) {
    DeltaRequest request = DeltaRequestFor(index, nullptr);
    request.progress = {};
    if (inFlight_ > 1 && !pool_) OpenPool();
    request.beside = BesideRanges();
    request.session.SetProgressCallback({});
    if (scan_->BeginAssembly(request)) scan_->TakeRangesWhile([&] { return !judged; });
    request.session.SetProgressCallback(SessionProgress());
}

RangeTransfers* DownloadLookahead::BesideRanges() {
    if (!pool_) return nullptr;
    if (!besideRanges_) besideRanges_ = std::make_unique<PoolRanges>(*this);
    return besideRanges_.get();
}

// A record ahead judged not current: its scan runs while the records before it are received.
void DownloadLookahead::ScanAhead(std::size_t index) {
    if (scan_ && scanIndex_ >= current_) return;  // one ahead at a time
    scan_ = OldCopyScan::Begin(DeltaRequestFor(index, nullptr));
    scanIndex_ = index;
}

void DownloadLookahead::DropScan(std::size_t index) {
    if (scan_ && scanIndex_ == index) scan_.reset();
}

std::optional<ReceivedReply> DownloadLookahead::AssembleCurrent(std::size_t index) {
    OldCopyScan* scan = scan_ && scanIndex_ == index ? scan_.get() : nullptr;
    std::optional<ReceivedReply> reply =
        AssembleFromOldCopy(DeltaRequestFor(index, BesideRanges()), scan);
    DropScan(index);
    return reply;
}

}  // namespace zem::update
