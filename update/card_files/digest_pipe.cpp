#include "update/card_files/digest_pipe.h"

#include <algorithm>
#include <system_error>

namespace zem::update {
namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// Pieces handed over and not hashed yet: the feeder waits beyond them.
constexpr std::size_t kMaxHanded = 3;

}  // namespace

DigestPipe::DigestPipe(Kind kind) {
    if (kind == Kind::Md5) {
        md5_ = std::make_unique<digest::Md5Hash>();
    } else {
        sha256_ = std::make_unique<digest::Sha256Hash>();
    }
    filling_.reserve(kPieceBytes);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // hashed as fed
    }
}

DigestPipe::~DigestPipe() {
    Drain();
}

bool DigestPipe::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t take = std::min(size, kPieceBytes - filling_.size());
        filling_.insert(filling_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (filling_.size() == kPieceBytes) HandOver();
    }
    std::lock_guard lock(mutex_);
    return ok_;
}

std::optional<digest::Md5Digest> DigestPipe::Md5() {
    Drain();
    return ok_ && md5_ ? md5_->Final() : std::nullopt;
}

std::optional<digest::Sha256Digest> DigestPipe::Sha256() {
    Drain();
    return ok_ && sha256_ ? sha256_->Final() : std::nullopt;
}

// Called on the pipe's thread, or on the feeder's without one.
void DigestPipe::Hash(const Piece& piece) {
    const bool ok = md5_ ? md5_->Update(piece.data(), piece.size())
                         : sha256_->Update(piece.data(), piece.size());
    if (!ok) {
        std::lock_guard lock(mutex_);
        ok_ = false;
    }
}

void DigestPipe::HandOver() {
    if (!thread_.joinable()) {
        Hash(filling_);
        filling_.clear();
        return;
    }
    Piece next;
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return handed_.size() < kMaxHanded; });
        handed_.push_back(std::move(filling_));
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    wake_.notify_all();
    next.clear();
    next.reserve(kPieceBytes);
    filling_ = std::move(next);
}

// The last piece handed over and the thread ended: the digests are whole.
void DigestPipe::Drain() {
    if (drained_) return;
    drained_ = true;
    if (!filling_.empty()) HandOver();
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DigestPipe::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return !handed_.empty() || closed_; });
        if (handed_.empty()) return;
        Piece piece = std::move(handed_.front());
        handed_.pop_front();
        lock.unlock();
        wake_.notify_all();
        Hash(piece);
        lock.lock();
        spare_.push_back(std::move(piece));
    }
}

}  // namespace zem::update
