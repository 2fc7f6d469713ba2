#include "update/card_files/assembly_writer.h"

#include <algorithm>
#include <chrono>

namespace zem::update {
namespace {

// Ranges put and not written yet, each up to kMaxRangeBytes: the memory stays a few MiB.
constexpr std::size_t kMaxPut = 2;
// The bar moves at least this often while the old copy's blocks are copied.
constexpr std::uint64_t kCopyStep = 4u << 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

AssemblyWriter::AssemblyWriter(BlockAssembly& assembly, const std::vector<ByteRange>& ranges)
    : assembly_(assembly), ranges_(ranges), thread_([this] { Run(); }) {}

AssemblyWriter::~AssemblyWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool AssemblyWriter::Put(std::string bytes) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return put_.size() < kMaxPut || ended_; });
    if (ended_) return false;
    put_.push_back(std::move(bytes));
    wake_.notify_all();
    return true;
}

bool AssemblyWriter::Finish(const std::function<void(std::uint64_t)>& progress) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kProgressInterval, [&] { return ended_; })) {
        if (progress) progress(Written());
    }
    return ok_;
}

void AssemblyWriter::Run() {
    bool ok = true;
    for (std::size_t i = 0; ok && i < ranges_.size(); ++i) {
        ok = CopyTo(ranges_[i].first) && WriteNextRange();
    }
    ok = ok && CopyTo(UINT64_MAX) && assembly_.Finish();
    std::lock_guard lock(mutex_);
    ok_ = ok && !stopping_;
    ended_ = true;
    wake_.notify_all();
}

// The old copy's blocks up to `offset`, a few MiB at a time so that the bar and a stop are seen.
bool AssemblyWriter::CopyTo(std::uint64_t offset) {
    offset = std::min(offset, assembly_.FileSize());
    while (assembly_.Written() < offset) {
        if (!assembly_.CopyUntil(std::min(offset, assembly_.Written() + kCopyStep))) return false;
        written_.store(assembly_.Written());
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
    }
    return true;
}

bool AssemblyWriter::WriteNextRange() {
    std::string bytes;
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !put_.empty() || stopping_; });
        if (stopping_) return false;
        bytes = std::move(put_.front());
        put_.pop_front();
    }
    wake_.notify_all();
    const bool ok = assembly_.Append(bytes.data(), bytes.size());
    written_.store(assembly_.Written());
    return ok;
}

}  // namespace zem::update
