#include "update/card_files/delta_download.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "app/run_notes.h"
#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/file_digest.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "update/card_files/assembly_writer.h"
#include "update/card_files/block_assembly.h"
#include "update/card_files/old_copy_assembly.h"
#include "update/list/create_folder_path.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

constexpr long kHttpOk = 200;
// The least bytes of a part of a scan, and the most parts.
constexpr std::int64_t kMinScanPartBytes = 8 << 20;
constexpr std::size_t kMaxScanParts = 8;
constexpr long kHttpPartial = 206;

std::optional<digest::BlockIndex> FetchIndex(const DeltaRequest& request) {
    net::HttpSession& session = request.session;
    const std::uint64_t size = request.record.size;
    const std::uint64_t blocks =
        (size + digest::BlockSizeFor(size) - 1) / digest::BlockSizeFor(size);
    session.ClearReply();
    session.ClearParams();
    session.SetUrl(session.ServiceUrl(net::kBlockIndexPath) +
                   "?f=" + std::to_string(request.index));
    session.SetReplyLimit(static_cast<std::int64_t>(digest::kBlockIndexHeaderBytes +
                                                    blocks * digest::kBlockEntryBytes));
    const net::TransferResult result = session.Perform();
    app::NoteRequest("blocks.php f=" + std::to_string(request.index), session, result);
    if (result != net::kTransferOk || session.ResponseCode() != kHttpOk) return std::nullopt;
    if (request.signedIndexSha) {
        digest::Sha256Hash hash;
        hash.Update(session.Reply().data(), session.Reply().size());
        if (hash.Final() != *request.signedIndexSha) return std::nullopt;
    }
    platform::TracePhase("index");
    std::optional<digest::BlockIndex> index = digest::ParseBlockIndex(session.Reply());
    session.ClearReply();
    if (!index || index->fileSize != size) return std::nullopt;
    return index;
}

bool Agrees(const Assembled& assembled, const DeltaRequest& request) {
    if (!assembled.md5 ||
        !std::equal(assembled.md5->begin(), assembled.md5->end(), request.record.digest)) {
        return false;
    }
    return !request.signedSha || assembled.sha256 == *request.signedSha;
}

std::optional<ReceivedReply> Build(const DeltaRequest& request, OldCopyScan* begun) {
    std::unique_ptr<OldCopyScan> own;
    OldCopyScan* scan = begun;
    if (!scan) {
        own = OldCopyScan::Begin(request);
        scan = own.get();
    }
    if (!scan) return std::nullopt;
    const digest::BlockIndex& index = scan->Index();
    const std::optional<digest::BlockSources>& sources = scan->Sources();
    // Nothing in common: the whole file costs one request instead of one per range.
    if (!sources || FoundBytes(index, *sources) == 0) return std::nullopt;
    std::unique_ptr<OldCopyAssembly> assembly = scan->TakeAssembly();
    if (!assembly) assembly = OldCopyAssembly::Start(request, index, *sources, scan->Copy());
    if (!assembly) return std::nullopt;
    const std::optional<Assembled> assembled = assembly->Complete(request);
    assembly.reset();
    // A copy that changed while it was read gave blocks of neither version.
    if (!assembled ||
        digest::QueryFileSize(std::string(NameOf(request.record))) != scan->CopySize() ||
        !Agrees(*assembled, request)) {
        return std::nullopt;
    }
    ReceivedReply reply;
    reply.reception = Reception::Received;
    reply.length = static_cast<std::int64_t>(request.record.size + kFilePrefixBytes);
    reply.prefixOk = true;
    if (request.signedSha) {
        reply.sha256 = assembled->sha256;
    } else {
        reply.digest = assembled->md5;
    }
    return reply;
}

}  // namespace

void PrepareRangeRequest(net::HttpSession& session, std::int64_t index, const ByteRange& range) {
    const std::uint64_t first = range.first + kFilePrefixBytes;
    PrepareFileRequest(session, index);
    session.SetReplyLimit(static_cast<std::int64_t>(range.length));
    session.SetRequestRange(static_cast<std::int64_t>(first),
                            static_cast<std::int64_t>(first + range.length - 1));
}

// get.php's body is the prefix and the file: only a 206 of exactly that part of it is taken.
bool IsRangeAnswer(const net::HttpSession& session, net::TransferResult result,
                   const ByteRange& range, std::uint64_t fileSize) {
    const std::uint64_t first = range.first + kFilePrefixBytes;
    const std::string named = "bytes " + std::to_string(first) + "-" +
                              std::to_string(first + range.length - 1) + "/" +
                              std::to_string(fileSize + kFilePrefixBytes);
    return result == net::kTransferOk && session.ResponseCode() == kHttpPartial &&
           session.ContentRange() == named &&
           static_cast<std::uint64_t>(session.ReplyLength()) == range.length;
}

bool HasOldCopy(const UpdateFileRecord& record) {
    if (record.size < digest::kMinIndexedFileBytes) return false;
    if (!IsUsableName(record)) return false;
    const std::string name(NameOf(record));
    return !platform::IsLink(name) && !HasLinkedFolder(name) && digest::QueryFileSize(name) > 0;
}

std::size_t ScanPartsFor(std::int64_t size, unsigned cores) {
    const std::size_t byCores = cores > 2 ? cores - 1 : 1;
    const auto bySize =
        static_cast<std::size_t>(std::max<std::int64_t>(size / kMinScanPartBytes, 1));
    return std::min({byCores, bySize, kMaxScanParts});
}

OldCopyScan::OldCopyScan(digest::BlockIndex index,
                         std::vector<std::unique_ptr<platform::File>> copies,
                         std::vector<digest::ScanPart> parts, std::shared_ptr<WorkEnded> ended)
    : index_(std::move(index)),
      lookup_(index_),
      copies_(std::move(copies)),
      parts_(std::move(parts)),
      oldSize_(copies_.front()->Size()),
      found_(parts_.size()),
      running_(static_cast<int>(parts_.size())),
      ended_(std::move(ended)) {
    try {
        for (std::size_t part = 0; part < parts_.size(); ++part) {
            copies_[part]->ExpectWholeRead();
            threads_.emplace_back([this, part] {
                found_[part] = digest::ScanForBlocks(lookup_, *copies_[part], &stop_, parts_[part]);
                if (--running_ == 0) platform::TracePhase("scanned");
                if (ended_) ended_->Note();
            });
        }
    } catch (const std::system_error&) {
        stop_ = true;
        Join();
        throw;
    }
}

void WorkEnded::Note() {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

OldCopyScan::~OldCopyScan() {
    assembly_.reset();
    stop_ = true;
    Join();
}

void OldCopyScan::Join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

std::unique_ptr<OldCopyScan> OldCopyScan::Begin(const DeltaRequest& request,
                                                std::shared_ptr<WorkEnded> ended) {
    // The index's bytes are none of the file's: the bar moves with what is written.
    request.session.SetProgressCallback({});
    std::optional<digest::BlockIndex> index = FetchIndex(request);
    request.session.SetProgressCallback(request.sessionProgress);
    if (!index) return nullptr;
    const std::string name(NameOf(request.record));
    std::vector<std::unique_ptr<platform::File>> copies;
    copies.push_back(platform::File::Open(name, platform::File::Mode::Read));
    if (!copies.front()) return nullptr;
    // A large copy is scanned in parts side by side, split at whole blocks: a copy that only
    // changed in place keeps its blocks where a part starts.
    const std::int64_t size = copies.front()->Size();
    const std::size_t count = ScanPartsFor(size, std::thread::hardware_concurrency());
    const std::int64_t block = index->blockSize;
    std::vector<digest::ScanPart> parts;
    for (std::size_t part = 0; part < count; ++part) {
        const std::int64_t first = size / block * static_cast<std::int64_t>(part) /
                                   static_cast<std::int64_t>(count) * block;
        if (part > 0) {
            auto copy = platform::File::Open(name, platform::File::Mode::Read);
            if (!copy || !copy->SeekTo(first)) break;
            parts.back().end = first;
            copies.push_back(std::move(copy));
        }
        parts.push_back({first, -1});
    }
    try {
        return std::unique_ptr<OldCopyScan>(new OldCopyScan(std::move(*index), std::move(copies),
                                                            std::move(parts), std::move(ended)));
    } catch (const std::system_error&) {
        return nullptr;  // no thread: the file is fetched whole
    }
}

// The parts' findings as one scan's; nothing when any part failed.
const std::optional<digest::BlockSources>& OldCopyScan::Sources() {
    if (joined_) return sources_;
    Join();
    joined_ = true;
    for (std::optional<digest::BlockSources>& found : found_) {
        if (!found) {
            sources_.reset();
            break;
        }
        if (!sources_) {
            sources_ = std::move(found);
        } else {
            digest::MergeSources(*sources_, *found);
        }
    }
    return sources_;
}

bool OldCopyScan::BeginAssembly(const DeltaRequest& request) {
    const std::optional<digest::BlockSources>& sources = Sources();
    if (!sources || FoundBytes(index_, *sources) == 0 ||
        MissingRanges(index_, *sources, kMaxRangeBytes).empty()) {
        return false;
    }
    assembly_ = OldCopyAssembly::Start(request, index_, *sources, Copy());
    return assembly_ != nullptr;
}

void OldCopyScan::TakeRangesWhile(const std::function<bool()>& goOn) {
    if (assembly_) assembly_->TakeWhile(goOn);
}

std::unique_ptr<OldCopyAssembly> OldCopyScan::TakeAssembly() {
    return std::move(assembly_);
}

std::optional<ReceivedReply> AssembleFromOldCopy(const DeltaRequest& request, OldCopyScan* scan) {
    request.session.SetProgressCallback({});
    std::optional<ReceivedReply> reply = Build(request, scan);
    request.session.SetProgressCallback(request.sessionProgress);
    if (!reply) RemoveStagingFile();
    return reply;
}

}  // namespace zem::update
