// The block index as the service (or whoever is on the path) may send it: any bytes. An index
// the reader accepts is whole (its blocks cover the file exactly, in the rule's block size),
// and the scan, the missing ranges and the assembly work through it against an old copy (the
// input itself) without reading or writing outside what they hold.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "platform/files.h"
#include "update/card_files/block_assembly.h"

namespace {

using namespace zem;

class MemoryFile final : public platform::File {
  public:
    explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    bool Write(const void* data, std::size_t size) override {
        bytes_.append(static_cast<const char*>(data), size);
        return true;
    }
    bool Flush() override { return true; }
    bool Close() override { return true; }
    bool SeekTo(std::int64_t offset) override {
        at_ = static_cast<std::size_t>(offset);
        return true;
    }
    std::size_t Held() const { return bytes_.size(); }

  private:
    std::string bytes_;
    std::size_t at_ = 0;
};

void CheckWhole(const digest::BlockIndex& index) {
    std::uint64_t covered = 0;
    for (std::size_t block = 0; block < index.BlockCount(); ++block) {
        const std::uint32_t length = index.BlockLength(block);
        if (length == 0 || length > index.blockSize) std::abort();
        covered += length;
    }
    if (covered != index.fileSize || index.blockSize != digest::BlockSizeFor(index.fileSize)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<digest::BlockIndex> index = digest::ParseBlockIndex(bytes);
    if (!index) return 0;
    CheckWhole(*index);
    MemoryFile old{std::string(bytes)};
    const std::optional<digest::BlockSources> sources = digest::ScanForBlocks(*index, old);
    if (!sources || sources->size() != index->BlockCount()) std::abort();
    const auto ranges = update::MissingRanges(*index, *sources, 4 * index->blockSize);
    MemoryFile out;
    update::BlockAssembly assembly(*index, *sources, old, out, false);
    const std::string filler(4 * index->blockSize, 'x');
    for (const update::ByteRange& range : ranges) {
        if (!assembly.CopyUntil(range.first) ||
            !assembly.Append(filler.data(), static_cast<std::size_t>(range.length))) {
            std::abort();
        }
    }
    if (!assembly.Finish() || out.Held() != index->fileSize || !assembly.Md5()) std::abort();
    return 0;
}
