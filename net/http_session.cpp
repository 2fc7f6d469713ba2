#include "net/http_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "digest/md5.h"
#include "net/curl_result.h"
#include "net/reply_resume.h"
#include "net/transfer_pool.h"
#include "platform/files.h"
#include "platform/sockets.h"
#include "platform/trace.h"
#include "text/utf8.h"

namespace zem::net {
namespace {

constexpr char kUserAgent[] = "zem-updater/1.0";
// Larger pieces than libcurl's default: fewer calls per byte on big downloads.
constexpr long kReceiveBufferBytes = 128 * 1024;
// A file known to be large is read in larger pieces still: on Windows each read and each look
// at the socket between two reads is a call into the system, and with a wide receive window
// (platform::WidenReceiveWindow) the socket has that much waiting.
constexpr long kLargeReceiveBufferBytes = 1024 * 1024;
// A reply known to be small gets a buffer near its size: many transfers in flight each hold
// one, and small files' buffers would otherwise make most of the run's memory.
constexpr long kSmallReceiveBufferBytes = 16 * 1024;

// The reply's head of headers is counted in too.
constexpr long kHeaderRoomBytes = 4 * 1024;

long ReceiveBufferFor(std::int64_t expectedBytes) {
    if (expectedBytes >= kLargeReceiveBufferBytes) return kLargeReceiveBufferBytes;
    if (expectedBytes < 0 || expectedBytes >= kReceiveBufferBytes) return kReceiveBufferBytes;
    const long fitted = static_cast<long>(expectedBytes) + kHeaderRoomBytes;
    return std::clamp(fitted, kSmallReceiveBufferBytes, kReceiveBufferBytes);
}

// libcurl's socket option callback, for each socket before it connects.
int PrepareSocket(void*, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        platform::WidenReceiveWindow(static_cast<std::uintptr_t>(socket));
    }
    return CURL_SOCKOPT_OK;
}

CURL* Curl(void* handle) {
    return static_cast<CURL*>(handle);
}

template <typename Hook>
int OnTransferInfo(void* data, curl_off_t downloadTotal, curl_off_t downloadNow,
                   curl_off_t uploadTotal, curl_off_t uploadNow) {
    const Hook& hook = *static_cast<const Hook*>(data);
    if (hook.cancel && hook.cancel->load()) return 1;
    return hook.callback ? hook.callback(downloadTotal, downloadNow, uploadTotal, uploadNow) : 0;
}

// https: the peer's certificate chain and its name are always checked. The roots are the
// system's (on Windows its certificate store, so that the program checks alike under Wine and
// on Windows) and the extra roots; no file or folder is read for them. Only http and https are
// spoken, so a URL from a reply cannot reach another protocol.
void UseVerifiedTls(CURL* curl, const std::string& extraRoots) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (extraRoots.empty()) return;
    curl_blob roots{const_cast<char*>(extraRoots.data()), extraRoots.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &roots);
}

}  // namespace

std::int64_t TransferDeadlineMs(const TransferLimits& limits, std::int64_t expectedBytes) {
    const std::int64_t rate = std::max<std::int64_t>(limits.deadlineBytesPerSecond, 1);
    const std::int64_t bytes = std::max<std::int64_t>(expectedBytes, 0);
    return (static_cast<std::int64_t>(limits.deadlineSeconds) + bytes / rate) * 1000 +
           bytes % rate * 1000 / rate;
}

struct HttpSession::ReplyFile {
    std::string path;
    std::size_t headBytes = 0;
    std::int64_t deadlineMs = 0;      // 0: none
    std::int64_t expectedBytes = -1;  // -1: not known
    std::unique_ptr<platform::File> file;
    std::unique_ptr<digest::Md5Hash> digest;  // when asked for: fed what goes to the file
    std::unique_ptr<digest::Sha256Hash> sha256;
    ResumePlan resume;              // keptBytes 0: a reply from the start
    curl_slist* headers = nullptr;  // the Range header of a resumed request
    bool started = false;           // the first body byte decided how the file is written
    ~ReplyFile() { curl_slist_free_all(headers); }
};

HttpSession::HttpSession(SessionSettings settings)
    : settings_(std::move(settings)), limits_(settings_.limits) {
    curl_global_init(CURL_GLOBAL_ALL);
    CURLSH* share = curl_share_init();
    if (share) {
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        // One pool of connections: a sibling goes on over the session's idle one, so N
        // transfers in flight hold N connections, not N + 1.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        share_ = share;
        ownsShare_ = true;
    }
    Configure();
}

HttpSession::HttpSession(const HttpSession& base, const TransferLimits& limits)
    : share_(base.share_), settings_(base.settings_), proxy_(base.proxy_), limits_(limits) {
    curl_global_init(CURL_GLOBAL_ALL);
    Configure();
    if (handle_ && !proxy_.empty()) curl_easy_setopt(Curl(handle_), CURLOPT_PROXY, proxy_.c_str());
    if (base.hook_.cancel) SetCancelFlag(base.hook_.cancel);
}

std::string HttpSession::ServiceUrl(std::string_view path) const {
    return settings_.serviceBaseUrl + std::string(path);
}

std::unique_ptr<HttpSession> HttpSession::MakeSibling() const {
    if (!handle_ || !share_) return nullptr;
    std::unique_ptr<HttpSession> sibling(new HttpSession(*this, limits_));
    if (!sibling->handle_) return nullptr;
    return sibling;
}

void HttpSession::Configure() {
    CURL* curl = curl_easy_init();
    handle_ = curl;
    if (!curl) return;
    // Joined before the cookie engine starts, so the list it starts with is the shared one.
    if (share_) curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpSession::WriteReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // Cookie engine on, in memory only: nothing is read or written.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    // Direct unless SetProxy names a proxy; proxy variables in the environment do not decide.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &PrepareSocket);
    // HTTP/2 when the service offers it over TLS (ALPN), HTTP/1.1 otherwise and over http.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    UseVerifiedTls(curl, settings_.extraTrustedRootsPem);
    SetStallLimit(limits_.stallBytesPerSecond, limits_.stallSeconds);
}

HttpSession::~HttpSession() {
    DropForm();
    if (handle_) curl_easy_cleanup(Curl(handle_));
    if (ownsShare_) curl_share_cleanup(static_cast<CURLSH*>(share_));
    curl_global_cleanup();
    ClearReply();
}

void HttpSession::SetUrl(std::string_view url) {
    if (!text::IsValidUtf8(url)) {
        urlRefused_ = true;
        return;
    }
    SetNarrowUrl(url);
}

void HttpSession::SetNarrowUrl(std::string_view url) {
    // A zero byte would cut the URL short into a different one.
    urlRefused_ = url.size() > kMaxUrlBytes || url.find('\0') != std::string_view::npos;
    if (urlRefused_ || !handle_) return;
    urlBuffer_.assign(url);
    curl_easy_setopt(Curl(handle_), CURLOPT_URL, urlBuffer_.c_str());
}

void HttpSession::SetProxy(std::string_view proxy) {
    if (proxy.empty() || proxy.size() > kMaxProxyBytes || !text::IsValidUtf8(proxy)) return;
    if (proxy.find('\0') != std::string_view::npos || !handle_) return;
    proxy_.assign(proxy);
    curl_easy_setopt(Curl(handle_), CURLOPT_PROXY, proxy_.c_str());
}

void HttpSession::ClearParams() {
    postFields_.clear();
}

void HttpSession::AddParam(std::string_view text) {
    if (!postFields_.empty()) postFields_.push_back('&');
    postFields_.append(text);
}

void HttpSession::AddHexParam(std::string_view name, const void* bytes, std::size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!postFields_.empty()) postFields_.push_back('&');
    postFields_.append(name);
    postFields_.push_back('=');
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        postFields_.push_back(kHex[data[i] >> 4]);
        postFields_.push_back(kHex[data[i] & 0x0F]);
    }
}

void HttpSession::SetProgressCallback(ProgressCallback callback) {
    hook_.callback = std::move(callback);
    InstallProgressHook();
}

void HttpSession::SetCancelFlag(CancelFlag cancel) {
    hook_.cancel = std::move(cancel);
    InstallProgressHook();
}

void HttpSession::InstallProgressHook() {
    if (!handle_) return;
    curl_easy_setopt(Curl(handle_), CURLOPT_XFERINFOFUNCTION, &OnTransferInfo<ProgressHook>);
    curl_easy_setopt(Curl(handle_), CURLOPT_XFERINFODATA, &hook_);
    curl_easy_setopt(Curl(handle_), CURLOPT_NOPROGRESS, 0L);
}

void HttpSession::SetReplyLimit(std::int64_t maxBytes) {
    limits_.maxReplyBytes = std::max<std::int64_t>(maxBytes, 0);
}

void HttpSession::SetStallLimit(long bytesPerSecond, long seconds) {
    limits_.stallBytesPerSecond = bytesPerSecond;
    limits_.stallSeconds = seconds;
    if (!handle_) return;
    curl_easy_setopt(Curl(handle_), CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    curl_easy_setopt(Curl(handle_), CURLOPT_LOW_SPEED_TIME, seconds);
}

void HttpSession::SetReplyFile(std::string path, std::size_t headBytes, bool digest, bool sha256) {
    replyFile_ = std::make_unique<ReplyFile>();
    replyFile_->path = std::move(path);
    replyFile_->headBytes = headBytes;
    if (digest) replyFile_->digest = std::make_unique<digest::Md5Hash>();
    if (sha256) replyFile_->sha256 = std::make_unique<digest::Sha256Hash>();
}

void HttpSession::SetReplyDeadline(std::int64_t expectedBytes) {
    if (!replyFile_) return;
    replyFile_->deadlineMs = TransferDeadlineMs(limits_, expectedBytes);
    replyFile_->expectedBytes = expectedBytes;
}

void HttpSession::ResumeReplyFile(std::int64_t keptBytes, std::int64_t bodyTotal) {
    if (!replyFile_ || keptBytes <= 0) return;
    replyFile_->resume.keptBytes = keptBytes;
    replyFile_->resume.bodyStart = static_cast<std::int64_t>(replyFile_->headBytes) + keptBytes;
    replyFile_->resume.bodyTotal = bodyTotal;
}

void HttpSession::SetRequestRange(std::int64_t first, std::int64_t last) {
    requestRange_ = "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

std::string HttpSession::ContentRange() const {
    curl_header* range = nullptr;
    if (!handle_ || curl_easy_header(Curl(handle_), "Content-Range", 0, CURLH_HEADER, -1, &range) !=
                        CURLHE_OK) {
        return {};
    }
    return range->value;
}

void HttpSession::ClearReply() {
    std::free(replyData_);
    replyData_ = nullptr;
    replyLength_ = 0;
    replyCapacity_ = 0;
    streamedLength_ = 0;
    streamedDigest_.reset();
    streamedSha256_.reset();
    replyResumed_ = false;
}

long HttpSession::ResponseCode() const {
    long code = 0;
    if (handle_) curl_easy_getinfo(Curl(handle_), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool HttpSession::QueryResponseCode(long& code) const {
    if (!handle_) return false;
    return curl_easy_getinfo(Curl(handle_), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK;
}

bool HttpSession::SpokeHttp2() const {
    long version = CURL_HTTP_VERSION_NONE;
    if (handle_) curl_easy_getinfo(Curl(handle_), CURLINFO_HTTP_VERSION, &version);
    return version == CURL_HTTP_VERSION_2_0;
}

TransferResult HttpSession::Perform() {
    platform::TracePhase("first-request");
    TransferResult result = BeginTransfer();
    if (result == kTransferOk) {
        result = pool_ ? pool_->RunOwn(*this) : ResultOfCurl(curl_easy_perform(Curl(handle_)));
    }
    return EndTransfer(result);
}

TransferResult HttpSession::BeginTransfer() {
    ClearReply();
    overLimit_ = false;
    replyFileError_ = 0;
    TransferResult result = kTransferNoSession;
    if (handle_) result = urlRefused_ ? kTransferUrlRefused : PrepareBody();
    if (result == kTransferOk && Cancelled()) result = kTransferAborted;
    if (result == kTransferOk) result = OpenReplyFile();
    if (result == kTransferOk) {
        // Refuses a declared length over the bound before its body arrives; WriteReply
        // enforces the bound on replies of unknown length.
        curl_easy_setopt(Curl(handle_), CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits_.maxReplyBytes));
        // As a header of its own: libcurl's range option is for GET alone.
        if (!requestRange_.empty() && !replyFile_) {
            rangeHeader_ = curl_slist_append(nullptr, requestRange_.c_str());
            if (!rangeHeader_) return kTransferWriteError;
            curl_easy_setopt(Curl(handle_), CURLOPT_HTTPHEADER, rangeHeader_);
        }
        // A long holds 24 days of milliseconds on Windows; a longer deadline is as good as none.
        const std::int64_t deadline = std::min<std::int64_t>(
            replyFile_ ? replyFile_->deadlineMs : 0, std::numeric_limits<long>::max());
        curl_easy_setopt(Curl(handle_), CURLOPT_TIMEOUT_MS, static_cast<long>(deadline));
        // libcurl frees the buffer at each transfer's end, so each transfer sizes its own.
        curl_easy_setopt(Curl(handle_), CURLOPT_BUFFERSIZE,
                         ReceiveBufferFor(replyFile_ ? replyFile_->expectedBytes : -1));
    }
    return result;
}

TransferResult HttpSession::EndTransfer(TransferResult result) {
    if (overLimit_) result = kTransferReplyTooLong;
    if (rangeHeader_) {
        curl_easy_setopt(Curl(handle_), CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(static_cast<curl_slist*>(rangeHeader_));
        rangeHeader_ = nullptr;
    }
    requestRange_.clear();
    result = FinishReplyFile(result);
    DropForm();
    return result;
}

TransferResult HttpSession::PrepareBody() {
    CURL* curl = Curl(handle_);
    if (!postFields_.empty()) {
        if (postFields_.size() > kMaxBodyBytes) return kTransferBodyTooLong;
        postBuffer_ = postFields_;
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(postBuffer_.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBuffer_.c_str());
        return kTransferOk;
    }
    if (form_) {
        if (formError_ != kTransferOk) return formError_;
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime*>(form_));
        return kTransferOk;
    }
    // Each request states its method, so nothing of an earlier body is ever sent again.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    return kTransferOk;
}

namespace {

// A new file at `path`, created only where nothing is: whatever is at the name (a leftover, or
// a link, which goes as itself and never leads the reply off to its target) is removed first.
// The creation is its own look at the name, so that a name that is free costs one call.
std::unique_ptr<platform::File> CreateReplyFile(const std::string& path, int& error) {
    auto file = platform::File::Open(path, platform::File::Mode::CreateNew);
    if (file) return file;
    error = platform::LastFileError();
    // Nothing removed: the creation's own error stands.
    if (!platform::DeleteFileAt(path)) return nullptr;
    file = platform::File::Open(path, platform::File::Mode::CreateNew);
    if (!file) error = platform::LastFileError();
    return file;
}

}  // namespace

TransferResult HttpSession::OpenReplyFile() {
    if (!replyFile_) return kTransferOk;
    ReplyFile& target = *replyFile_;
    if (target.resume.keptBytes > 0 && !HashKeptBytes(target.path, target.resume.keptBytes,
                                                      target.digest.get(), target.sha256.get())) {
        target.resume = ResumePlan{};
        if (target.digest) target.digest = std::make_unique<digest::Md5Hash>();
        if (target.sha256) target.sha256 = std::make_unique<digest::Sha256Hash>();
    }
    if (target.resume.keptBytes == 0) {
        target.started = true;
        target.file = CreateReplyFile(target.path, replyFileError_);
        return target.file ? kTransferOk : kTransferWriteError;
    }
    // The kept file stays as it is until the answer shows whether it goes on.
    target.headers = curl_slist_append(nullptr, RangeHeader(target.resume).c_str());
    if (!target.headers) return kTransferWriteError;
    curl_easy_setopt(Curl(handle_), CURLOPT_HTTPHEADER, target.headers);
    return kTransferOk;
}

// At the first body byte of a resumed request: the right part goes on at the file's end,
// anything else replaces the file and the digests start again.
bool HttpSession::StartReplyFile() {
    ReplyFile& target = *replyFile_;
    target.started = true;
    long code = 0;
    curl_easy_getinfo(Curl(handle_), CURLINFO_RESPONSE_CODE, &code);
    curl_header* range = nullptr;
    std::string_view value;
    if (curl_easy_header(Curl(handle_), "Content-Range", 0, CURLH_HEADER, -1, &range) ==
        CURLHE_OK) {
        value = range->value;
    }
    if (code == 206 && ContentRangeMatches(value, target.resume)) {
        replyResumed_ = true;
        streamedLength_ = target.resume.keptBytes;
        target.file = platform::File::Open(target.path, platform::File::Mode::AppendExisting);
        if (!target.file) replyFileError_ = platform::LastFileError();
        return target.file != nullptr;
    }
    if (target.digest) target.digest = std::make_unique<digest::Md5Hash>();
    if (target.sha256) target.sha256 = std::make_unique<digest::Sha256Hash>();
    platform::DeleteFileAt(target.path);
    target.file = platform::File::Open(target.path, platform::File::Mode::CreateNew);
    if (!target.file) replyFileError_ = platform::LastFileError();
    return target.file != nullptr;
}

TransferResult HttpSession::FinishReplyFile(TransferResult result) {
    if (!replyFile_) return result;
    if (replyFile_->headers) curl_easy_setopt(Curl(handle_), CURLOPT_HTTPHEADER, nullptr);
    if (replyFile_->file && !replyFile_->file->Close() && result == kTransferOk) {
        replyFileError_ = platform::LastFileError();
        result = kTransferWriteError;
    }
    if (result == kTransferOk && replyFile_->digest) streamedDigest_ = replyFile_->digest->Final();
    if (result == kTransferOk && replyFile_->sha256) streamedSha256_ = replyFile_->sha256->Final();
    replyFile_.reset();
    return result;
}

std::size_t HttpSession::WriteReply(char* data, std::size_t size, std::size_t count, void* self) {
    auto* session = static_cast<HttpSession*>(self);
    std::size_t n = size * count;
    std::int64_t received = session->replyLength_ + session->streamedLength_;
    if (static_cast<std::int64_t>(n) > session->limits_.maxReplyBytes - received) {
        session->overLimit_ = true;
        return 0;
    }
    ReplyFile* target = session->replyFile_.get();
    if (target && !target->started && !session->StartReplyFile()) return 0;
    if (session->replyResumed_) return session->StreamOut(data, n) ? n : 0;
    std::size_t head = n;
    if (target) {
        auto held = static_cast<std::size_t>(session->replyLength_);
        head = std::min(n, target->headBytes > held ? target->headBytes - held : 0);
    }
    if (head > 0 && !session->TakeIntoMemory(data, head)) return 0;
    if (head < n && !session->StreamOut(data + head, n - head)) return 0;
    return n;
}

bool HttpSession::StreamOut(const char* data, std::size_t size) {
    ReplyFile& target = *replyFile_;
    if (!target.file->Write(data, size)) {
        replyFileError_ = platform::LastFileError();
        return false;
    }
    if (target.digest) target.digest->Update(data, size);
    if (target.sha256) target.sha256->Update(data, size);
    streamedLength_ += static_cast<std::int64_t>(size);
    return true;
}

}  // namespace zem::net
