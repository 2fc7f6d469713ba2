#include "update/card_files/judge_lookahead.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "update/card_files/judge.h"

namespace zem::update {
namespace {

constexpr std::size_t kLookaheadMinRecords = 256;
constexpr unsigned kMaxHelpers = 3;

}  // namespace

unsigned LookaheadHelpers(std::size_t records) {
    if (records < kLookaheadMinRecords) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxHelpers);
}

CardFileLookahead::CardFileLookahead(const std::vector<UpdateFileRecord>& records,
                                     const VerDatIndex& verDat, unsigned helpers,
                                     const std::vector<digest::Sha256Digest>* signedDigests)
    : records_(records),
      verDat_(verDat),
      signedDigests_(signedDigests),
      chunkCount_((records.size() + kChunkRecords - 1) / kChunkRecords) {
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { Help(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; Take judges what nobody has claimed
        }
    }
}

CardFileLookahead::~CardFileLookahead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    helpersWake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

std::optional<digest::Digest> CardFileLookahead::Take(std::size_t index) {
    if (helpers_.empty()) return JudgeRecord(index);
    const std::size_t number = index / kChunkRecords;
    if (!entered_ || current_.number != number) EnterChunk(number);
    const std::size_t slot = index % kChunkRecords;
    if (!current_.judged[slot] || current_.generation != generation_.load()) {
        return JudgeRecord(index);
    }
    return current_.verdicts[slot];
}

// Moves the worker to chunk `number`: the helpers may run further, and the chunk's judgements
// are copied out. A chunk nobody has claimed yet is left for Take to judge record by record,
// so that the worker never reads a file before it would have without helpers.
void CardFileLookahead::EnterChunk(std::size_t number) {
    std::unique_lock lock(mutex_);
    entered_ = true;
    takenChunk_ = number;
    helpersWake_.notify_all();
    if (nextChunk_ <= number) {
        nextChunk_ = number + 1;
        current_ = Chunk();
        current_.number = number;
        return;
    }
    takerWaiting_ = true;
    takerWake_.wait(lock, [&] { return SlotHolds(number); });
    takerWaiting_ = false;
    current_ = ring_[number % kWindowChunks];
}

std::optional<digest::Digest> CardFileLookahead::JudgeRecord(std::size_t index,
                                                             const std::atomic<bool>* stop) const {
    const digest::Sha256Digest* signedDigest = signedDigests_ ? &(*signedDigests_)[index] : nullptr;
    return JudgeCardFile(records_[index], verDat_, stop, signedDigest);
}

bool CardFileLookahead::SlotHolds(std::size_t number) const {
    return ring_[number % kWindowChunks].number == number;
}

void CardFileLookahead::Help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        helpersWake_.wait(lock, [&] {
            return stopping_ || nextChunk_ >= chunkCount_ ||
                   nextChunk_ < takenChunk_ + kWindowChunks;
        });
        if (stopping_ || nextChunk_ >= chunkCount_) return;
        const std::size_t number = nextChunk_++;
        // Read before the files: a change finished later makes the chunk stale, never wrong.
        const std::uint64_t generation = generation_.load();
        lock.unlock();
        Chunk chunk = Judge(number, generation);
        lock.lock();
        ring_[number % kWindowChunks] = chunk;
        if (takerWaiting_) takerWake_.notify_one();
    }
}

CardFileLookahead::Chunk CardFileLookahead::Judge(std::size_t number,
                                                  std::uint64_t generation) const {
    Chunk chunk;
    chunk.number = number;
    chunk.generation = generation;
    const std::size_t first = number * kChunkRecords;
    const std::size_t end = std::min(records_.size(), first + kChunkRecords);
    try {
        for (std::size_t i = first; i < end; ++i) {
            chunk.verdicts[i - first] = JudgeRecord(i, &stopping_);
            if (stopping_) break;  // that judgement may have been cut short
            chunk.judged.set(i - first);
        }
    } catch (const std::bad_alloc&) {
        // what is not judged yet is judged by Take
    }
    return chunk;
}

}  // namespace zem::update
