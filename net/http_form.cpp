// The pending multipart form of a session. A file part reads its file through the platform
// layer while the request is sent, so card paths and file-system faults behave as everywhere.
#include <curl/curl.h>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "net/curl_result.h"
#include "net/http_session.h"
#include "platform/files.h"

namespace zem::net {

HttpSession* UploadSession = nullptr;

namespace {

// The name a file part announces: the path's last component.
std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The content type a file part carries, by the file name's extension; every other file is
// sent as application/octet-stream.
const char* ContentTypeFor(const std::string& fileName) {
    static constexpr struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".gif", "image/gif"},       {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
        {".png", "image/png"},       {".svg", "image/svg+xml"}, {".txt", "text/plain"},
        {".htm", "text/html"},       {".html", "text/html"},    {".pdf", "application/pdf"},
        {".xml", "application/xml"},
    };
    for (const auto& entry : kTypes) {
        std::size_t length = std::char_traits<char>::length(entry.extension);
        if (fileName.size() >= length &&
            ::strcasecmp(fileName.c_str() + fileName.size() - length, entry.extension) == 0) {
            return entry.type;
        }
    }
    return "application/octet-stream";
}

// The file behind a file part: only a file that stands alone at its path is sent, so a link
// never sends what it leads to. Opened again when libcurl starts the part over.
struct FileSource {
    std::string path;
    curl_off_t size = 0;
    curl_off_t sent = 0;
    std::unique_ptr<platform::File> file;
};

std::size_t ReadFilePart(char* buffer, std::size_t size, std::size_t count, void* arg) {
    auto* source = static_cast<FileSource*>(arg);
    if (!source->file) {
        source->file = platform::File::Open(source->path, platform::File::Mode::ReadOwn);
        if (!source->file) return CURL_READFUNC_ABORT;
    }
    auto wanted = static_cast<curl_off_t>(size * count);
    wanted = std::min(wanted, source->size - source->sent);
    if (wanted == 0) return 0;
    std::int64_t n = source->file->Read(buffer, static_cast<std::size_t>(wanted));
    // A file that shrank since it was added would leave the announced length unfilled.
    if (n <= 0) return CURL_READFUNC_ABORT;
    source->sent += n;
    return static_cast<std::size_t>(n);
}

int SeekFilePart(void* arg, curl_off_t offset, int origin) {
    auto* source = static_cast<FileSource*>(arg);
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    source->file.reset();
    source->sent = 0;
    return CURL_SEEKFUNC_OK;
}

void FreeFilePart(void* arg) {
    delete static_cast<FileSource*>(arg);
}

CURLcode FillFilePart(curl_mimepart* part, const std::string& path) {
    auto file = platform::File::Open(path, platform::File::Mode::ReadOwn);
    const std::int64_t size = file ? file->Size() : -1;
    if (size < 0) return CURLE_READ_ERROR;
    auto* source = new FileSource{path, static_cast<curl_off_t>(size), 0, std::move(file)};
    CURLcode result =
        curl_mime_data_cb(part, source->size, &ReadFilePart, &SeekFilePart, &FreeFilePart, source);
    if (result != CURLE_OK) {
        delete source;
        return result;
    }
    std::string fileName = FileNameOf(path);
    result = curl_mime_filename(part, fileName.c_str());
    if (result == CURLE_OK) result = curl_mime_type(part, ContentTypeFor(fileName));
    return result;
}

}  // namespace

TransferResult HttpSession::AddFormPart(const std::string& partName, FormPartKind kind,
                                        const std::string& value) {
    if (!handle_) return kTransferNoSession;
    if (!form_) {
        form_ = curl_mime_init(static_cast<CURL*>(handle_));
        formError_ = form_ ? kTransferOk : kTransferOutOfMemory;
        if (!form_) return kTransferOutOfMemory;
    }
    curl_mimepart* part = curl_mime_addpart(static_cast<curl_mime*>(form_));
    CURLcode result = part ? curl_mime_name(part, partName.c_str()) : CURLE_OUT_OF_MEMORY;
    if (result == CURLE_OK) {
        result = kind == FormPartKind::File ? FillFilePart(part, value)
                                            : curl_mime_data(part, value.data(), value.size());
    }
    const TransferResult outcome = ResultOfCurl(result);
    if (outcome != kTransferOk && formError_ == kTransferOk) formError_ = outcome;
    return outcome;
}

void HttpSession::DropForm() {
    if (form_) {
        if (handle_) curl_easy_setopt(static_cast<CURL*>(handle_), CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(static_cast<curl_mime*>(form_));
    }
    form_ = nullptr;
    formError_ = kTransferOk;
}

TransferResult AddFormPart(const std::string& partName, FormPartKind kind,
                           const std::string& value) {
    if (!UploadSession) return kTransferNoSession;
    return UploadSession->AddFormPart(partName, kind, value);
}

}  // namespace zem::net
