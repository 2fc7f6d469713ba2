#include "update/card_files/delta_download.h"

#include <algorithm>
#include <string>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/file_digest.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "update/card_files/block_assembly.h"
#include "update/list/create_folder_path.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

constexpr long kHttpOk = 200;
constexpr long kHttpPartial = 206;

std::optional<digest::BlockIndex> FetchIndex(const DeltaRequest& request) {
    net::HttpSession& session = request.session;
    const std::uint64_t size = request.record.size;
    const std::uint64_t blocks =
        (size + digest::BlockSizeFor(size) - 1) / digest::BlockSizeFor(size);
    session.ClearReply();
    session.ClearParams();
    session.SetUrl(net::ServiceUrl(net::kBlockIndexPath) + "?f=" + std::to_string(request.index));
    session.SetReplyLimit(static_cast<std::int64_t>(digest::kBlockIndexHeaderBytes +
                                                    blocks * digest::kBlockEntryBytes));
    if (session.Perform() != net::kTransferOk || session.ResponseCode() != kHttpOk) {
        return std::nullopt;
    }
    if (request.signedIndexSha) {
        digest::Sha256Hash hash;
        hash.Update(session.Reply().data(), session.Reply().size());
        if (hash.Final() != *request.signedIndexSha) return std::nullopt;
    }
    std::optional<digest::BlockIndex> index = digest::ParseBlockIndex(session.Reply());
    session.ClearReply();
    if (!index || index->fileSize != size) return std::nullopt;
    return index;
}

// A range on the session itself, the bar moving as its bytes arrive.
bool FetchRangeHere(const DeltaRequest& request, const ByteRange& range, BlockAssembly& assembly) {
    net::HttpSession& session = request.session;
    PrepareRangeRequest(session, request.index, range);
    const std::uint64_t before = assembly.Written();
    session.SetProgressCallback([&](std::int64_t, std::int64_t now, std::int64_t, std::int64_t) {
        if (request.progress) request.progress(before + static_cast<std::uint64_t>(now));
        return 0;
    });
    const net::TransferResult result = session.Perform();
    session.SetProgressCallback({});
    const bool written = IsRangeAnswer(session, result, range, request.record.size) &&
                         assembly.Append(session.ReplyData(), range.length);
    session.ClearReply();
    return written;
}

// The ranges in list order, up to kMaxRangesAhead of them in flight beside the session.
class RangeQueue {
  public:
    RangeQueue(const DeltaRequest& request, const std::vector<ByteRange>& ranges)
        : request_(request), ranges_(ranges) {}
    ~RangeQueue() {
        if (next_ > taken_) request_.beside->AbandonAll();
    }

    // Writes range `i` (the one after the last written), those after it asked for meanwhile.
    bool Write(std::size_t i, BlockAssembly& assembly) {
        while (next_ < ranges_.size() && next_ < i + kMaxRangesAhead && BeginNext()) {
        }
        ++taken_;
        if (next_ < taken_) {  // nothing beside the session was free for it
            next_ = taken_;
            return FetchRangeHere(request_, ranges_[i], assembly);
        }
        const std::optional<std::string> bytes = request_.beside->TakeOldest(request_.record.size);
        return bytes && assembly.Append(bytes->data(), bytes->size());
    }

  private:
    bool BeginNext() {
        if (!request_.beside || !request_.beside->Begin(request_.index, ranges_[next_])) {
            return false;
        }
        ++next_;
        return true;
    }

    const DeltaRequest& request_;
    const std::vector<ByteRange>& ranges_;
    std::size_t next_ = 0;   // the first range not asked for beside the session
    std::size_t taken_ = 0;  // the first range not written
};

struct Assembled {
    std::optional<digest::Md5Digest> md5;
    std::optional<digest::Sha256Digest> sha256;
};

std::optional<Assembled> Assemble(const DeltaRequest& request, const digest::BlockIndex& index,
                                  const digest::BlockSources& sources, platform::File& old) {
    RemoveStagingFile();
    auto out = platform::File::Open(kStagingPath, platform::File::Mode::CreateNew);
    if (!out) return std::nullopt;
    BlockAssembly assembly(index, sources, old, *out, request.signedSha != nullptr);
    const std::vector<ByteRange> ranges = MissingRanges(index, sources, kMaxRangeBytes);
    RangeQueue queue(request, ranges);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (!assembly.CopyUntil(ranges[i].first) || !queue.Write(i, assembly)) return std::nullopt;
        if (request.progress) request.progress(assembly.Written());
    }
    if (!assembly.Finish() || !out->Close()) return std::nullopt;
    if (request.progress) request.progress(assembly.Written());
    return Assembled{assembly.Md5(), assembly.Sha256()};
}

bool Agrees(const Assembled& assembled, const DeltaRequest& request) {
    if (!assembled.md5 ||
        !std::equal(assembled.md5->begin(), assembled.md5->end(), request.record.digest)) {
        return false;
    }
    return !request.signedSha || assembled.sha256 == *request.signedSha;
}

std::optional<ReceivedReply> Build(const DeltaRequest& request) {
    const std::string name(NameOf(request.record));
    // The index's bytes are none of the file's: the bar moves with what is written.
    request.session.SetProgressCallback({});
    const std::optional<digest::BlockIndex> index = FetchIndex(request);
    if (!index) return std::nullopt;
    auto old = platform::File::Open(name, platform::File::Mode::Read);
    if (!old) return std::nullopt;
    const std::int64_t oldSize = old->Size();
    old->ExpectWholeRead();
    const std::optional<digest::BlockSources> sources = digest::ScanForBlocks(*index, *old);
    // Nothing in common: the whole file costs one request instead of one per range.
    if (!sources || FoundBytes(*index, *sources) == 0) return std::nullopt;
    const std::optional<Assembled> assembled = Assemble(request, *index, *sources, *old);
    // A copy that changed while it was read gave blocks of neither version.
    if (!assembled || digest::QueryFileSize(name) != oldSize || !Agrees(*assembled, request)) {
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

std::optional<ReceivedReply> AssembleFromOldCopy(const DeltaRequest& request) {
    std::optional<ReceivedReply> reply = Build(request);
    request.session.SetProgressCallback(request.sessionProgress);
    if (!reply) RemoveStagingFile();
    return reply;
}

}  // namespace zem::update
