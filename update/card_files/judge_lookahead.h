// Judges the card files of the coming records on helper threads while the update worker
// handles the current one, so that a card of tens of thousands of small files costs its reads
// side by side rather than one after another. The worker takes the judgements in list order
// and gets the same answers as judging each record itself when it gets there.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "digest/file_digest.h"
#include "update/list/update_file_record.h"
#include "update/list/ver_dat.h"

namespace zem::update {

// Helper threads worth starting for a list of `records` on this machine: none for a short
// list, where a thread would cost more than it saves.
unsigned LookaheadHelpers(std::size_t records);

class CardFileLookahead {
  public:
    // Starts `helpers` threads (none: every judgement is made by Take itself). The records
    // and the index must outlive the object; the records' names, sizes, stamps and listed
    // digests must not change while it runs, except for records already taken. With
    // `signedDigests` (one per record, from the vendor's manifest) files are judged by them.
    CardFileLookahead(const std::vector<UpdateFileRecord>& records, const VerDatIndex& verDat,
                      unsigned helpers,
                      const std::vector<digest::Sha256Digest>* signedDigests = nullptr);
    // Stops the helpers and waits for them: each ends within one read, even in a large file.
    ~CardFileLookahead();
    CardFileLookahead(const CardFileLookahead&) = delete;
    CardFileLookahead& operator=(const CardFileLookahead&) = delete;

    // Update worker: JudgeCardFile for record `index`. Indices are taken in increasing order.
    std::optional<digest::Digest> Take(std::size_t index);
    // Update worker: a file on the card was written or replaced. Judgements begun before are
    // made again when taken.
    void CardChanged() { generation_.fetch_add(1); }

  private:
    static constexpr std::size_t kChunkRecords = 32;
    static constexpr std::size_t kWindowChunks = 16;  // how far the helpers may run ahead

    struct Chunk {
        std::size_t number = SIZE_MAX;
        std::uint64_t generation = 0;
        std::bitset<kChunkRecords> judged;  // the others are judged by Take
        std::array<std::optional<digest::Digest>, kChunkRecords> verdicts;
    };

    void Help();
    Chunk Judge(std::size_t number, std::uint64_t generation) const;
    void EnterChunk(std::size_t number);
    bool SlotHolds(std::size_t number) const;
    std::optional<digest::Digest> JudgeRecord(std::size_t index,
                                              const std::atomic<bool>* stop = nullptr) const;

    const std::vector<UpdateFileRecord>& records_;
    const VerDatIndex& verDat_;
    const std::vector<digest::Sha256Digest>* signedDigests_;
    const std::size_t chunkCount_;
    std::atomic<std::uint64_t> generation_{0};

    std::mutex mutex_;
    std::condition_variable helpersWake_;
    std::condition_variable takerWake_;
    std::size_t nextChunk_ = 0;   // the first chunk nobody has claimed
    std::size_t takenChunk_ = 0;  // the chunk the worker takes from
    bool takerWaiting_ = false;
    std::atomic<bool> stopping_{false};  // also looked at between files
    std::array<Chunk, kWindowChunks> ring_;

    Chunk current_;  // the worker's copy of the chunk it takes from
    bool entered_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace zem::update
