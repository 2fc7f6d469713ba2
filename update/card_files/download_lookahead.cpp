#include "update/card_files/download_lookahead.h"

#include <algorithm>

#include "net/http_session.h"
#include "net/transfer_pool.h"
#include "update/card_files/file_progress.h"
#include "update/card_files/judge.h"
#include "update/card_files/kept_bytes.h"
#include "update/card_files/retry_and_resume.h"
#include "update/list/program_files.h"

namespace zem::update {
namespace {

// How far past the current record files are judged in search of downloads to start, at least:
// enough to keep every transfer busy on a list that mixes current and changed files.
constexpr std::size_t kJudgeAhead = 64;

}  // namespace

DownloadLookahead::DownloadLookahead(const DownloadSetup& setup)
    : setup_(setup), inFlight_(setup.session.SpokeHttp2() ? setup.streams : setup.connections) {
    for (unsigned slot = 1; slot <= kMaxTransfers; ++slot) {
        RemoveStagingFile(TransferStagingPath(slot));
    }
    partialName_ = KeptPartialName();
    if (inFlight_ > 1) keptPartialName_ = partialName_;
}

DownloadLookahead::~DownloadLookahead() {
    // An assembly begun gives its ranges back to the pool first.
    scan_.reset();
    besideRanges_.reset();
    pool_.reset();
    for (const std::string& staging : staging_) RemoveStagingFile(staging);
}

std::optional<digest::Digest> DownloadLookahead::Take(std::size_t index) {
    std::optional<digest::Digest> verdict;
    const auto found = judged_.find(index);
    if (found == judged_.end()) {
        verdict = JudgeCurrent(index);
        judgedEnd_ = std::max(judgedEnd_, index + 1);
    } else if (found->second.generation == generation_) {
        verdict = found->second.verdict;
        judged_.erase(found);
    } else {
        // The card changed since: judged again, as it would have been only now.
        verdict = JudgeCardFile(setup_.records[index], setup_.verDat, nullptr, SignedDigest(index));
        judged_.erase(found);
    }
    const std::optional<unsigned> slot = SlotOf(index);
    if (verdict && slot) Release(*slot);
    if (verdict) DropScan(index);
    return verdict;
}

void DownloadLookahead::CardChanged() {
    setup_.cards.CardChanged();
    ++generation_;
}

ReceivedReply DownloadLookahead::Receive(std::size_t index) {
    current_ = index;
    const bool fromOldCopy = FromOldCopy(index);
    // A copy gone or replaced since its judgement: an assembly begun from it is dropped first.
    if (!fromOldCopy) DropScan(index);
    if (inFlight_ > 1) {
        if (!pool_) OpenPool();
        ReleaseBefore(index);
        if (!fromOldCopy) StartCurrent(index);
        Fill(index);
    }
    if (fromOldCopy && !SlotOf(index)) {
        if (std::optional<ReceivedReply> built = AssembleCurrent(index)) return *built;
    }
    std::optional<ReceivedReply> ahead;
    if (const std::optional<unsigned> slot = SlotOf(index)) ahead = Collect(*slot);
    return ReceiveCardFile(setup_.session, setup_.records[index], static_cast<std::int64_t>(index),
                           setup_.maxReplyBytes, SignedDigest(index), ReceiveRetries{},
                           ahead ? &*ahead : nullptr);
}

void DownloadLookahead::OpenPool() {
    pool_ = std::make_unique<net::TransferPool>(setup_.session, inFlight_);
    transfers_.resize(pool_->Siblings());
    for (unsigned slot = 0; slot < pool_->Siblings(); ++slot) {
        staging_.push_back(TransferStagingPath(slot + 1));
        // Only the file that is current in list order moves the bar.
        pool_->Sibling(slot).SetProgressCallback([this, slot](std::int64_t total, std::int64_t now,
                                                              std::int64_t upTotal,
                                                              std::int64_t upNow) {
            if (transfers_[slot].index != current_) return 0;
            return OnFileProgress(setup_.job, total, now, upTotal, upNow);
        });
    }
}

void DownloadLookahead::ReleaseBefore(std::size_t current) {
    for (unsigned slot = 0; slot < transfers_.size(); ++slot) {
        if (transfers_[slot].busy && transfers_[slot].index < current) Release(slot);
    }
}

// The current record goes on a sibling too, so that the session's connection is free for the
// siblings; kept bytes to go on from stay with the session's retries.
void DownloadLookahead::StartCurrent(std::size_t current) {
    if (SlotOf(current) || NameOf(setup_.records[current]) == keptPartialName_) return;
    if (const std::optional<unsigned> slot = FreeSlot()) StartAhead(*slot, current);
}

// Starts transfers for the next records that need downloading, while a slot is free.
void DownloadLookahead::Fill(std::size_t current) {
    nextAhead_ = std::max(nextAhead_, current + 1);
    const std::size_t ahead = std::max<std::size_t>(kJudgeAhead, 2 * std::size_t{inFlight_});
    const std::size_t end = std::min(setup_.records.size(), current + 1 + ahead);
    for (std::optional<unsigned> slot = FreeSlot(); slot && nextAhead_ < end; ++nextAhead_) {
        if (!WorthFetchingAhead(nextAhead_)) continue;
        StartAhead(*slot, nextAhead_);
        slot = FreeSlot();
    }
}

bool DownloadLookahead::WorthFetchingAhead(std::size_t index) {
    if (index >= judgedEnd_) {
        judged_[index] = Judged{setup_.cards.Take(index), generation_};
        judgedEnd_ = index + 1;
    }
    const auto found = judged_.find(index);
    if (found == judged_.end() || found->second.verdict) return false;
    if (FromOldCopy(index)) {
        ScanAhead(index);
        return false;
    }
    return keptPartialName_.empty() || NameOf(setup_.records[index]) != keptPartialName_;
}

std::optional<unsigned> DownloadLookahead::FreeSlot() const {
    for (unsigned slot = 0; slot < transfers_.size(); ++slot) {
        if (!transfers_[slot].busy) return slot;
    }
    return std::nullopt;
}

std::optional<unsigned> DownloadLookahead::SlotOf(std::size_t index) const {
    for (unsigned slot = 0; slot < transfers_.size(); ++slot) {
        if (transfers_[slot].busy && transfers_[slot].index == index) return slot;
    }
    return std::nullopt;
}

void DownloadLookahead::StartAhead(unsigned slot, std::size_t index) {
    net::HttpSession& sibling = pool_->Sibling(slot);
    PrepareFileRequest(sibling, static_cast<std::int64_t>(index));
    BeginStaging(sibling, staging_[slot], setup_.maxReplyBytes, SignedDigest(index) != nullptr,
                 setup_.records[index].size);
    transfers_[slot] = Transfer{index, true};
    pool_->Start(slot);
}

ReceivedReply DownloadLookahead::Collect(unsigned slot) {
    const net::TransferResult result = pool_->Wait(slot);
    ReceivedReply reply = TakeStagedReply(pool_->Sibling(slot), staging_[slot], result);
    transfers_[slot].busy = false;
    return reply;
}

void DownloadLookahead::Release(unsigned slot) {
    pool_->Abandon(slot);
    transfers_[slot].busy = false;
    RemoveStagingFile(staging_[slot]);
}

const digest::Sha256Digest* DownloadLookahead::SignedDigest(std::size_t index) const {
    return setup_.signedDigests ? &(*setup_.signedDigests)[index] : nullptr;
}

}  // namespace zem::update
