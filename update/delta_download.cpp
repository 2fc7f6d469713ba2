#include "update/delta_download.h"

#include <algorithm>
#include <string>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/file_digest.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "update/block_assembly.h"
#include "update/create_folder_path.h"
#include "update/program_files.h"
#include "update/update_file_record.h"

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

// Bytes [first, first + length) of the file, from get.php's answer, whose body is the prefix and
// the file: only a 206 of exactly that part is taken.
bool FetchRange(const DeltaRequest& request, const ByteRange& range, BlockAssembly& assembly) {
    net::HttpSession& session = request.session;
    const std::uint64_t body = request.record.size + kFilePrefixBytes;
    const std::uint64_t first = range.first + kFilePrefixBytes;
    const std::uint64_t last = first + range.length - 1;
    PrepareFileRequest(session, request.index);
    session.SetReplyLimit(static_cast<std::int64_t>(range.length));
    session.SetRequestRange(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
    const std::uint64_t before = assembly.Written();
    session.SetProgressCallback([&](std::int64_t, std::int64_t now, std::int64_t, std::int64_t) {
        if (request.progress) request.progress(before + static_cast<std::uint64_t>(now));
        return 0;
    });
    const bool whole =
        session.Perform() == net::kTransferOk && session.ResponseCode() == kHttpPartial &&
        session.ContentRange() == "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                      "/" + std::to_string(body) &&
        static_cast<std::uint64_t>(session.ReplyLength()) == range.length;
    const bool written = whole && assembly.Append(session.ReplyData(), range.length);
    session.ClearReply();
    return written;
}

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
    for (const ByteRange& range : MissingRanges(index, sources, kMaxRangeBytes)) {
        if (!assembly.CopyUntil(range.first) || !FetchRange(request, range, assembly)) {
            return std::nullopt;
        }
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
