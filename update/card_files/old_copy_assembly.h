// The new file written into kStagingPath from the old copy's blocks and the ranges fetched for
// the others: the old copy's blocks on a writer thread, the ranges asked for up to
// kMaxRangesAhead at a time beside the session (which move only while the worker waits for one
// of them). Begun as soon as the scan has ended, it may take ranges while the copy is still
// being judged; the bar only moves once it is completed at the file's turn. Made, completed
// and ended on the update worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "update/card_files/assembly_writer.h"
#include "update/card_files/block_assembly.h"
#include "update/card_files/delta_download.h"

namespace zem::platform {
class File;
}

namespace zem::update {

class RangeQueue;

struct Assembled {
    std::optional<digest::Md5Digest> md5;
    std::optional<digest::Sha256Digest> sha256;
};

class OldCopyAssembly {
  public:
    // Makes the staging file afresh and starts writing into it, the first ranges asked for
    // beside the session; nothing when the staging file cannot be made. `index`, `sources`
    // and `old` must outlive the object.
    static std::unique_ptr<OldCopyAssembly> Start(const DeltaRequest& request,
                                                  const digest::BlockIndex& index,
                                                  const digest::BlockSources& sources,
                                                  platform::File& old);
    // Stops the writer and abandons the ranges in flight; the staging file goes unless the
    // assembly was completed.
    ~OldCopyAssembly();
    OldCopyAssembly(const OldCopyAssembly&) = delete;
    OldCopyAssembly& operator=(const OldCopyAssembly&) = delete;

    // Takes the ranges in turn, without moving the bar, for as long as `goOn` says so; it is
    // asked before each one.
    void TakeWhile(const std::function<bool()>& goOn);
    // Takes every range left, `request`'s progress moving the bar, and waits for the whole
    // file: its digests, nothing on any failure. Once.
    std::optional<Assembled> Complete(const DeltaRequest& request);

  private:
    OldCopyAssembly(const DeltaRequest& request, const digest::BlockIndex& index,
                    const digest::BlockSources& sources, platform::File& old,
                    std::unique_ptr<platform::File> out);
    void TakeNext();

    DeltaRequest request_;
    std::unique_ptr<platform::File> out_;
    BlockAssembly assembly_;
    std::vector<ByteRange> ranges_;
    std::unique_ptr<RangeQueue> queue_;
    std::unique_ptr<AssemblyWriter> writer_;
    std::size_t next_ = 0;  // the first range not taken
    bool failed_ = false;   // a range taken was wrong or could not be written
    bool completed_ = false;
};

}  // namespace zem::update
