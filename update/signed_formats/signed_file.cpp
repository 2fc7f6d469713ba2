#include "update/signed_formats/signed_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/files.h"

namespace zem::update::self_update {
namespace {

constexpr std::size_t kDrainChunk = 16 * 1024;

// Fills `buffer` from `file` until it is full or the file ends; -1 on a read error.
std::int64_t ReadFully(platform::File& file, unsigned char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        std::int64_t n = file.Read(buffer + filled, size - filled);
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(filled);
}

}  // namespace

SignedFile::~SignedFile() = default;

std::unique_ptr<SignedFile> SignedFile::Open(const std::string& path) {
    const std::int64_t size = platform::FileSize64(path);
    if (size < 0) return nullptr;
    std::unique_ptr<SignedFile> file(new SignedFile);
    file->file_ = platform::File::Open(path, platform::File::Mode::Read);
    if (!file->file_) return nullptr;
    file->fileSize_ = static_cast<std::uint64_t>(size);
    file->head_.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(file->fileSize_, kPeHeadBytes)));
    std::int64_t n = ReadFully(*file->file_, file->head_.data(), file->head_.size());
    if (n < 0) return nullptr;
    file->head_.resize(static_cast<std::size_t>(n));
    file->layout_ = ReadPeLayout(file->head_, file->fileSize_);
    const ByteRange& table = file->layout_.certificateTable;
    file->limit_ = table.size != 0 ? table.offset : std::numeric_limits<std::uint64_t>::max();
    return file;
}

std::int64_t SignedFile::Read(unsigned char* buffer, std::size_t size) {
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit_ - read_));
    std::int64_t n = 0;
    if (headServed_ < head_.size()) {
        n = static_cast<std::int64_t>(std::min(size, head_.size() - headServed_));
        std::memcpy(buffer, head_.data() + headServed_, static_cast<std::size_t>(n));
        headServed_ += static_cast<std::size_t>(n);
    } else if (size != 0) {
        n = file_->Read(buffer, size);
    }
    if (n > 0) read_ += static_cast<std::uint64_t>(n);
    return n;
}

StreamStatus SignedFile::Stream(const StreamSink& sink, SignatureBytes& tail) {
    auto source = [this](unsigned char* buffer, std::size_t size) { return Read(buffer, size); };
    StreamStatus status = StreamHoldingTail(source, sink, tail);
    tailSize_ = tail.size();
    return status;
}

bool SignedFile::RestIsTheTable() {
    const ByteRange& table = layout_.certificateTable;
    if (table.size == 0) return true;
    if (read_ != table.offset) return false;
    // A small program's table can begin within the first bytes already read.
    std::uint64_t rest = head_.size() - headServed_;
    std::vector<unsigned char> chunk(kDrainChunk);
    for (std::int64_t n;
         rest <= table.size && (n = file_->Read(chunk.data(), chunk.size())) != 0;) {
        if (n < 0) return false;
        rest += static_cast<std::uint64_t>(n);
    }
    return rest == table.size;
}

void HashSigned(Sha512Hash& hash, const PeLayout& layout, const unsigned char* data,
                std::size_t size, std::uint64_t offset) {
    if (layout.kind != PeKind::Pe) {
        hash.Update(data, size);
        return;
    }
    // The two left-out fields lie in the headers, checksum first.
    const ByteRange skipped[] = {layout.checksum, layout.securityEntry};
    std::uint64_t at = offset;
    const std::uint64_t end = offset + size;
    for (const ByteRange& gap : skipped) {
        const std::uint64_t from = std::clamp(gap.offset, at, end);
        const std::uint64_t to = std::clamp(gap.End(), at, end);
        hash.Update(data + (at - offset), static_cast<std::size_t>(from - at));
        at = to;
    }
    hash.Update(data + (at - offset), static_cast<std::size_t>(end - at));
}

}  // namespace zem::update::self_update
