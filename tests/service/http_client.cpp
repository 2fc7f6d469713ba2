#include "tests/service/http_client.h"

#include <algorithm>
#include <cstring>

namespace zem::test {

namespace {

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    static_cast<std::vector<std::string>*>(target)->emplace_back(data, size * count);
    return size * count;
}

struct ChunkSource {
    const std::string* body;
    size_t offset = 0;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* source) {
    auto* chunk = static_cast<ChunkSource*>(source);
    size_t n = std::min(size * count, chunk->body->size() - chunk->offset);
    std::memcpy(buffer, chunk->body->data() + chunk->offset, n);
    chunk->offset += n;
    return n;
}

}  // namespace

bool HttpReply::HasHeaderStartingWith(const std::string& prefix) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

HttpClient::HttpClient(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(curl_);
}

void HttpClient::Reset() {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, -1L);
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
}

HttpReply HttpClient::Perform() {
    HttpReply reply;
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply.headers);
    reply.result = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

HttpReply HttpClient::Get(const std::string& path) {
    Reset();
    curl_easy_setopt(curl_, CURLOPT_URL, (baseUrl_ + path).c_str());
    return Perform();
}

HttpReply HttpClient::Post(const std::string& path, const std::string& body) {
    Reset();
    curl_easy_setopt(curl_, CURLOPT_URL, (baseUrl_ + path).c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, body.c_str());
    return Perform();
}

HttpReply HttpClient::Post(const std::string& path, const std::string& body,
                           const std::vector<std::string>& headerLines) {
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) headers = curl_slist_append(headers, line.c_str());
    Reset();
    curl_easy_setopt(curl_, CURLOPT_URL, (baseUrl_ + path).c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    HttpReply reply = Perform();
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return reply;
}

HttpReply HttpClient::PostMultipart(const std::string& path, const std::vector<FormPart>& parts) {
    Reset();
    curl_mime* mime = curl_mime_init(curl_);
    for (const FormPart& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime);
        curl_mime_name(field, part.name.c_str());
        curl_mime_data(field, part.contents.data(), part.contents.size());
        if (!part.fileName.empty()) curl_mime_filename(field, part.fileName.c_str());
    }
    curl_easy_setopt(curl_, CURLOPT_URL, (baseUrl_ + path).c_str());
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime);
    HttpReply reply = Perform();
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(mime);
    return reply;
}

HttpReply HttpClient::PostChunked(const std::string& path, const std::string& body,
                                  const std::string& contentType) {
    Reset();
    ChunkSource source{&body};
    curl_slist* headers = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(curl_, CURLOPT_URL, (baseUrl_ + path).c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, ReadChunk);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    HttpReply reply = Perform();
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return reply;
}

void HttpClient::SendCookie(const std::string& cookie) {
    curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie.c_str());
}

}  // namespace zem::test
