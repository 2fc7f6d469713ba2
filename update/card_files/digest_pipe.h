// The MD5 or the SHA-256 of bytes fed in order, taken on a thread of its own, so that writing a
// large file and hashing it go side by side (and two digests of it beside each other). Without
// a thread the bytes are hashed as they are fed. Fed from one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "digest/md5.h"
#include "digest/sha256.h"

namespace zem::update {

class DigestPipe {
  public:
    enum class Kind { Md5, Sha256 };
    explicit DigestPipe(Kind kind);
    // Waits for the thread, whatever it still holds.
    ~DigestPipe();
    DigestPipe(const DigestPipe&) = delete;
    DigestPipe& operator=(const DigestPipe&) = delete;

    // Copies the bytes; false once hashing failed.
    bool Update(const void* data, std::size_t size);
    // Waits until everything fed is hashed: the pipe's kind of digest. Nothing after a failure
    // or for the other kind; call once.
    std::optional<digest::Md5Digest> Md5();
    std::optional<digest::Sha256Digest> Sha256();

  private:
    using Piece = std::vector<std::uint8_t>;

    void Hash(const Piece& piece);
    void HandOver();
    void Drain();
    void Run();

    std::unique_ptr<digest::Md5Hash> md5_;
    std::unique_ptr<digest::Sha256Hash> sha256_;
    Piece filling_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Piece> handed_;
    std::vector<Piece> spare_;
    bool closed_ = false;
    bool ok_ = true;
    bool drained_ = false;
    std::thread thread_;
};

}  // namespace zem::update
