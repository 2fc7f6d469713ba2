// A libcurl client for the service tests: one easy handle with its own in-memory cookies,
// so one client stands for one tool's session. Test thread only.
#pragma once

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace zem::test {

struct HttpReply {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string body;
    std::vector<std::string> headers;  // raw header lines
    bool HasHeaderStartingWith(const std::string& prefix) const;
};

struct FormPart {
    std::string name;
    std::string contents;
    std::string fileName;  // set: a file part with this file name
};

class HttpClient {
  public:
    explicit HttpClient(std::string baseUrl);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply Get(const std::string& path);
    // A urlencoded POST of `body` exactly as given.
    HttpReply Post(const std::string& path, const std::string& body);
    // The same with extra header lines ("Range: bytes=5-").
    HttpReply Post(const std::string& path, const std::string& body,
                   const std::vector<std::string>& headerLines);
    HttpReply PostMultipart(const std::string& path, const std::vector<FormPart>& parts);
    // A POST whose body is sent chunked (no Content-Length) from `body`.
    HttpReply PostChunked(const std::string& path, const std::string& body,
                          const std::string& contentType = "application/x-www-form-urlencoded");
    // Sends this Cookie header text with every later request besides the stored cookies.
    void SendCookie(const std::string& cookie);

  private:
    HttpReply Perform();
    void Reset();

    std::string baseUrl_;
    CURL* curl_;
};

}  // namespace zem::test
