// The writing side of an assembly on a thread of its own: it copies the old copy's blocks into
// the new file and hashes them while the worker waits for the missing ranges, which it hands
// over in order. Made, fed and ended on the update worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/card_files/block_assembly.h"

namespace zem::update {

class AssemblyWriter {
  public:
    // `assembly` and `ranges` (the missing ones, in order) must outlive the object; the writer
    // alone touches `assembly` until Finish has returned.
    AssemblyWriter(BlockAssembly& assembly, const std::vector<ByteRange>& ranges);
    // Stops the writer where it stands and waits for it.
    ~AssemblyWriter();
    AssemblyWriter(const AssemblyWriter&) = delete;
    AssemblyWriter& operator=(const AssemblyWriter&) = delete;

    // The bytes of the next range; waits while a few are still to be written. False once
    // writing failed.
    bool Put(std::string bytes);
    // Every range was put: waits until the whole file is written, calling `progress` with the
    // bytes written now and then. Whether it all went well.
    bool Finish(const std::function<void(std::uint64_t)>& progress);
    // Bytes of the new file written so far.
    std::uint64_t Written() const { return written_.load(); }

  private:
    void Run();
    bool CopyTo(std::uint64_t offset);
    bool WriteNextRange();

    BlockAssembly& assembly_;
    const std::vector<ByteRange>& ranges_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> put_;
    bool stopping_ = false;
    bool ended_ = false;
    bool ok_ = true;
    std::atomic<std::uint64_t> written_{0};
    std::thread thread_;
};

}  // namespace zem::update
