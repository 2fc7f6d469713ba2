#include "update/card_files/old_copy_assembly.h"

#include <string>
#include <utility>

#include "app/run_notes.h"
#include "net/http_session.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

// A range on the session itself, the bar moving as its bytes arrive on top of those written.
std::optional<std::string> FetchRangeHere(const DeltaRequest& request, const ByteRange& range,
                                          const AssemblyWriter& writer, RangeAnswer& answer) {
    net::HttpSession& session = request.session;
    PrepareRangeRequest(session, request.index, range);
    session.SetProgressCallback([&](std::int64_t, std::int64_t now, std::int64_t, std::int64_t) {
        if (request.progress) request.progress(writer.Written() + static_cast<std::uint64_t>(now));
        return 0;
    });
    const net::TransferResult result = session.Perform();
    session.SetProgressCallback({});
    answer = {result, result == net::kTransferOk ? session.ResponseCode() : 0};
    std::optional<std::string> bytes;
    if (IsRangeAnswer(session, result, range, request.record.size)) bytes.emplace(session.Reply());
    session.ClearReply();
    return bytes;
}

}  // namespace

// The ranges in list order, up to kMaxRangesAhead of them in flight beside the session.
class RangeQueue {
  public:
    RangeQueue(const DeltaRequest& request, const std::vector<ByteRange>& ranges)
        : request_(request), ranges_(ranges) {}
    RangeQueue(const RangeQueue&) = delete;
    RangeQueue& operator=(const RangeQueue&) = delete;
    // The run log's one line for the file's ranges: how many were answered as asked.
    ~RangeQueue() {
        if (next_ > taken_) request_.beside->AbandonAll();
        if (ranges_.empty()) return;
        std::uint64_t total = 0;
        for (const ByteRange& range : ranges_) total += range.length;
        std::string what = "get.php f=" + std::to_string(request_.index) + " ranges (";
        if (answered_ == ranges_.size()) {
            what += std::to_string(answered_) + ", " + std::to_string(total) + " bytes)";
        } else {
            what += std::to_string(answered_) + " of " + std::to_string(ranges_.size()) + ", " +
                    std::to_string(answeredBytes_) + " of " + std::to_string(total) + " bytes)";
        }
        app::NoteAnswer(what, last_.result, last_.status);
    }

    // Asks for the ranges from the one after the last taken on, as far as there is room.
    void BeginAhead(std::size_t i) {
        while (next_ < ranges_.size() && next_ < i + kMaxRangesAhead && BeginNext()) {
        }
    }

    // The bytes of range `i` (the one after the last taken), those after it asked for meanwhile.
    std::optional<std::string> Take(std::size_t i, const AssemblyWriter& writer) {
        BeginAhead(i);
        ++taken_;
        std::optional<std::string> bytes;
        if (next_ < taken_) {  // nothing beside the session was free for it
            next_ = taken_;
            bytes = FetchRangeHere(request_, ranges_[i], writer, last_);
        } else {
            bytes = request_.beside->TakeOldest(request_.record.size, last_);
        }
        if (bytes) {
            ++answered_;
            answeredBytes_ += bytes->size();
        }
        return bytes;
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
    std::size_t answered_ = 0;
    std::uint64_t answeredBytes_ = 0;
    RangeAnswer last_;  // of the last range taken
};

std::unique_ptr<OldCopyAssembly> OldCopyAssembly::Start(const DeltaRequest& request,
                                                        const digest::BlockIndex& index,
                                                        const digest::BlockSources& sources,
                                                        platform::File& old) {
    RemoveStagingFile();
    auto out = platform::File::Open(kStagingPath, platform::File::Mode::CreateNew);
    if (!out) return nullptr;
    return std::unique_ptr<OldCopyAssembly>(
        new OldCopyAssembly(request, index, sources, old, std::move(out)));
}

OldCopyAssembly::OldCopyAssembly(const DeltaRequest& request, const digest::BlockIndex& index,
                                 const digest::BlockSources& sources, platform::File& old,
                                 std::unique_ptr<platform::File> out)
    : request_(request),
      out_(std::move(out)),
      assembly_(index, sources, old, *out_, request.signedSha != nullptr),
      ranges_(MissingRanges(index, sources, kMaxRangeBytes)),
      queue_(std::make_unique<RangeQueue>(request_, ranges_)),
      writer_(std::make_unique<AssemblyWriter>(assembly_, ranges_)) {
    queue_->BeginAhead(0);
}

// The writer stops before the file closes, and the ranges' run log line comes after it.
OldCopyAssembly::~OldCopyAssembly() {
    writer_.reset();
    queue_.reset();
    out_.reset();
    if (!completed_) RemoveStagingFile();
}

void OldCopyAssembly::TakeWhile(const std::function<bool()>& goOn) {
    while (!failed_ && next_ < ranges_.size() && goOn()) TakeNext();
}

void OldCopyAssembly::TakeNext() {
    std::optional<std::string> bytes = queue_->Take(next_, *writer_);
    if (++next_ == ranges_.size()) platform::TracePhase("ranges");
    failed_ = !bytes || !writer_->Put(std::move(*bytes));
    if (!failed_ && request_.progress) request_.progress(writer_->Written());
}

// The old copy's blocks are written on the writer's thread while the ranges arrive here.
std::optional<Assembled> OldCopyAssembly::Complete(const DeltaRequest& request) {
    completed_ = true;
    request_.progress = request.progress;
    const auto& progress = request_.progress;
    TakeWhile([] { return true; });
    if (failed_) return std::nullopt;
    const bool written = writer_->Finish(progress);
    writer_.reset();
    queue_.reset();
    if (!written || !out_->Close()) return std::nullopt;
    if (progress) progress(assembly_.Written());
    Assembled assembled{assembly_.Md5(), assembly_.Sha256()};
    platform::TracePhase("assembled");
    return assembled;
}

}  // namespace zem::update
