// One HTTP client session on a libcurl easy handle: the reply of the last request, the
// url-encoded parameters of the next one and a pending multipart form. The session keeps its
// connection, its cookies (in memory only, never shared with another session than its own
// siblings) and its proxy from one request to the next. It never follows a redirect and never
// judges the HTTP status: any answer is a reply, and only a failed transfer gives a result other
// than kTransferOk.
//
// Threads: a session belongs to the thread that made it; every call comes from that thread.
// The progress callback runs on it too, inside Perform.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "digest/sha256.h"
#include "net/transfer_result.h"

namespace zem::platform {
class File;
}

namespace zem::net {

// What a form part's value names.
enum class FormPartKind {
    File,          // a card path; the file's contents become the part, its name the file name
    CopyContents,  // the value itself is the part's contents
};

// Limits that each request of a session obeys. Every one of them that is crossed makes the
// transfer fail with a non-zero result.
inline constexpr std::size_t kMaxUrlBytes = 499;     // URL in UTF-8
inline constexpr std::size_t kMaxBodyBytes = 8191;   // url-encoded body in UTF-8
inline constexpr std::size_t kMaxProxyBytes = 1022;  // longer proxy texts are ignored
inline constexpr std::int64_t kDefaultReplyLimit = 256ll << 20;

struct TransferLimits {
    // Longest reply accepted, in memory and streamed alike. A reply that grows beyond it
    // fails as soon as it does (or before its body, when its declared length is larger).
    std::int64_t maxReplyBytes = kDefaultReplyLimit;
    // A transfer slower than this many bytes per second for stallSeconds in a row fails, so
    // that a silent or dribbling server cannot hold the job.
    long stallBytesPerSecond = 100;
    long stallSeconds = 120;
    // A reply file's transfer given a deadline (SetReplyDeadline) that has not ended after
    // deadlineSeconds plus one second per deadlineBytesPerSecond bytes it expects fails as a
    // stall does, so that a server trickling just above the stall floor cannot hold the job
    // for the days a large file would take at that rate. 1 KiB/s is ten times the floor and
    // far below any link a card is updated over.
    long deadlineSeconds = 300;
    long deadlineBytesPerSecond = 1024;
};

// The time a reply file's transfer of `expectedBytes` may take under `limits`, in
// milliseconds.
std::int64_t TransferDeadlineMs(const TransferLimits& limits, std::int64_t expectedBytes);

// What a session is made with: where the update service and the vendor's site are, the root
// certificates (PEM) it trusts besides the system's, for a service whose certificate a private
// authority issued (empty: the system's roots alone), and the limits it starts with. The
// composition makes them from the run's settings; a test makes its own.
struct SessionSettings {
    std::string serviceBaseUrl;  // without a trailing "/"
    std::string siteBaseUrl;     // the privacy-policy pages, likewise
    std::string extraTrustedRootsPem;
    TransferLimits limits;
};

// Called during a transfer with the byte counts so far (totals are 0 while unknown).
// A non-zero return aborts the transfer.
using ProgressCallback = std::function<int(std::int64_t downloadTotal, std::int64_t downloadNow,
                                           std::int64_t uploadTotal, std::int64_t uploadNow)>;

// Raised by whoever may end the session's requests (the user's Cancel); read on the session's
// thread.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

class TransferPool;

class HttpSession {
  public:
    explicit HttpSession(SessionSettings settings = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // What the session was made with; sessions for the same service are made with it too.
    const SessionSettings& Settings() const { return settings_; }
    // The service's base URL followed by `path` (one of net/service_interface.h's paths).
    std::string ServiceUrl(std::string_view path) const;

    // A further session of the same login: it shares this session's cookies (both ways) and
    // name lookups, and starts with its settings, proxy and limits; its requests go on a
    // connection of their own. It must end before this session, on the same thread. Null when
    // libcurl has no handle for it.
    std::unique_ptr<HttpSession> MakeSibling() const;

    // The URL of the next requests. SetUrl takes the program's UTF-8 text and refuses text
    // that is not UTF-8; SetNarrowUrl hands bytes from elsewhere (a server's reply) over as
    // they are. A refused or too long URL makes Perform fail without sending anything.
    void SetUrl(std::string_view url);
    void SetNarrowUrl(std::string_view url);

    // Sends the session's requests through this proxy (a host:port or a URL, handed to libcurl
    // unchanged). Empty text, text that is not UTF-8 and text over kMaxProxyBytes change
    // nothing. Without a proxy the session connects directly, whatever the environment says.
    void SetProxy(std::string_view proxy);

    // The url-encoded parameters. AddParam appends a whole "name=value" text as it is (values
    // go through FormEncode first); AddHexParam appends name=, then each byte as two uppercase
    // hex digits. Both put "&" in front unless the parameters are empty. They stay for every
    // following request until ClearParams.
    void ClearParams();
    void AddParam(std::string_view text);
    void AddHexParam(std::string_view name, const void* bytes, std::size_t count);

    // Adds a part to this session's pending form; kTransferOk or what failed. A failed part
    // makes the next form request fail without sending, so a form never goes out incomplete.
    TransferResult AddFormPart(const std::string& partName, FormPartKind kind,
                               const std::string& value);

    // Stays in force for every later request of the session.
    void SetProgressCallback(ProgressCallback callback);
    // Once the flag is raised, the request in flight ends at once (kTransferAborted, as a
    // progress callback's stop) and every later one, its siblings' too, does not start. Stays
    // in force, and a sibling made later takes it.
    void SetCancelFlag(CancelFlag cancel);
    bool Cancelled() const { return hook_.cancel && hook_.cancel->load(); }

    // The reply bound and the stall rule (see TransferLimits), for the following requests.
    void SetReplyLimit(std::int64_t maxBytes);
    void SetStallLimit(long bytesPerSecond, long seconds);

    // Sends the next reply to a file (a card path, created anew when the request starts,
    // whatever was at that name removed first) instead of memory; its first `headBytes` bytes stay
    // in memory as the reply, for a prefix the caller checks. Holds for the next Perform only. A
    // file that cannot be opened, written or closed fails the transfer; the file is closed by then
    // but left in place for the caller to remove. With `digest`, the MD5 of what goes to the file
    // is computed as it is written (StreamedDigest), so that nobody has to read the file back;
    // with `sha256`, its SHA-256 beside it (StreamedSha256).
    void SetReplyFile(std::string path, std::size_t headBytes = 0, bool digest = false,
                      bool sha256 = false);

    // Gives the next reply file's transfer (call after SetReplyFile) its deadline for
    // `expectedBytes` bytes (see TransferLimits); it then fails with kTransferStalled, keeping
    // what reached the file, as a stall does. A small expected reply also gets a receive
    // buffer of about its size instead of the usual one, a large file a larger one.
    void SetReplyDeadline(std::int64_t expectedBytes);

    // Makes the next reply file a continuation (call after SetReplyFile): the file already holds
    // `keptBytes` bytes that follow the head, and the request asks for the answer's body from
    // byte headBytes + keptBytes on with a Range header, which a service that does not know it
    // ignores. Only a 206 whose Content-Range names exactly that start and `bodyTotal` bytes in
    // all goes on at the file's end, the digests then covering the kept bytes too (read back
    // from the file); any other answer replaces the file as a whole reply would. A kept file
    // that is not of that length, or a link, is not continued.
    void ResumeReplyFile(std::int64_t keptBytes, std::int64_t bodyTotal);
    // Whether the last reply went on after kept bytes; StreamedLength then counts them too.
    bool ReplyResumed() const { return replyResumed_; }
    // The system's error (platform::LastFileError) of the reply file's open, write or close
    // that failed in the last request; 0 when none failed. Taken as it failed: the file may
    // be on a transfer thread of its own.
    int ReplyFileError() const { return replyFileError_; }

    // Asks for bytes [first, last] of the next answer's body alone (a Range header), for the
    // next Perform only, whose reply goes to memory. Whether the answer is that part is the
    // caller's to judge: the status and ContentRange.
    void SetRequestRange(std::int64_t first, std::int64_t last);
    // The last answer's Content-Range header; empty without one.
    std::string ContentRange() const;

    // Frees the reply.
    void ClearReply();

    // Runs the request: a POST of the parameters when there are any (a pending form is then
    // dropped unsent), otherwise a multipart POST of the pending form, otherwise a GET. The
    // reply starts empty; the form and the reply file do not outlive the call.
    TransferResult Perform();

    // The reply in memory: null until a byte arrived; then ReplyLength bytes and a zero byte.
    const char* ReplyData() const { return replyData_; }
    std::int32_t ReplyLength() const { return replyLength_; }
    std::string_view Reply() const {
        return replyData_ ? std::string_view(replyData_, static_cast<std::size_t>(replyLength_))
                          : std::string_view();
    }
    // Bytes of the last reply that went to the reply file.
    std::int64_t StreamedLength() const { return streamedLength_; }
    // The MD5 of those bytes when the reply file asked for it and the transfer succeeded.
    const std::optional<std::array<std::uint8_t, 16>>& StreamedDigest() const {
        return streamedDigest_;
    }
    // The SHA-256 of those bytes, likewise.
    const std::optional<digest::Sha256Digest>& StreamedSha256() const { return streamedSha256_; }
    // The HTTP status of the last answer; 0 when none arrived.
    long ResponseCode() const;
    // The same, but false when the session has no libcurl handle or libcurl cannot tell.
    bool QueryResponseCode(long& code) const;
    // Whether the last answer came over HTTP/2 (offered by the service over https), so that
    // the session's connection can carry many requests at once.
    bool SpokeHttp2() const;

  private:
    struct ReplyFile;
    friend class TransferPool;  // runs requests side by side

    HttpSession(const HttpSession& base, const TransferLimits& limits);
    void Configure();
    // Perform in two halves, for a request that runs alongside others: what goes before the
    // transfer (kTransferOk when it may start) and what follows it with the transfer's result.
    TransferResult BeginTransfer();
    TransferResult EndTransfer(TransferResult result);

    // libcurl's write callback; `self` is the session.
    static std::size_t WriteReply(char* data, std::size_t size, std::size_t count, void* self);
    bool TakeIntoMemory(const char* data, std::size_t size);
    TransferResult PrepareBody();
    TransferResult OpenReplyFile();
    TransferResult FinishReplyFile(TransferResult result);
    bool StartReplyFile();
    bool StreamOut(const char* data, std::size_t size);
    void DropForm();

    void* handle_ = nullptr;  // the libcurl easy handle
    void* share_ = nullptr;   // cookies and name lookups with the siblings; the first owns it
    bool ownsShare_ = false;
    SessionSettings settings_;
    std::string proxy_;
    TransferPool* pool_ = nullptr;  // while set, Perform runs beside the pool's requests
    char* replyData_ = nullptr;
    std::int32_t replyLength_ = 0;
    std::size_t replyCapacity_ = 0;
    std::int64_t streamedLength_ = 0;
    std::optional<std::array<std::uint8_t, 16>> streamedDigest_;
    std::optional<digest::Sha256Digest> streamedSha256_;
    std::string postFields_;
    std::string urlBuffer_;
    bool urlRefused_ = false;
    std::string postBuffer_;
    void* form_ = nullptr;  // the pending libcurl form (curl_mime)
    TransferResult formError_ = kTransferOk;
    TransferLimits limits_;
    bool overLimit_ = false;
    std::unique_ptr<ReplyFile> replyFile_;
    bool replyResumed_ = false;
    int replyFileError_ = 0;
    // What libcurl's progress function reads: the caller's callback and the cancel flag.
    struct ProgressHook {
        ProgressCallback callback;
        CancelFlag cancel;
    };
    void InstallProgressHook();
    ProgressHook hook_;
    std::string requestRange_;     // "Range: bytes=first-last" for the next Perform, or empty
    void* rangeHeader_ = nullptr;  // that header as libcurl's list (curl_slist)
};

// The session that the log upload uses; the update engine sets it before the upload.
// Written and read by the update worker only.
extern HttpSession* UploadSession;

// Adds a part to UploadSession's form; kTransferNoSession when UploadSession is not set.
TransferResult AddFormPart(const std::string& partName, FormPartKind kind,
                           const std::string& value);

}  // namespace zem::net
