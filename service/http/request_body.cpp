#include "service/http/request_body.h"

#include "service/http/text_reply.h"

namespace zem::service {

BodyRead ReadBody(const httplib::ContentReader& reader, std::size_t limit) {
    BodyRead read;
    bool tooLarge = false;
    bool ok = reader([&](const char* data, std::size_t length) {
        if (read.body.size() + length > limit) {
            tooLarge = true;
            return false;
        }
        read.body.append(data, length);
        return true;
    });
    if (tooLarge)
        read.status = BodyStatus::TooLarge;
    else if (ok)
        read.status = BodyStatus::Ok;
    return read;
}

std::optional<FormFields> ReadFormFields(const httplib::ContentReader& reader,
                                         httplib::Response& response) {
    BodyRead read = ReadBody(reader, kFormBodyLimit);
    if (read.status == BodyStatus::TooLarge) {
        response.set_header("Connection", "close");
        ReplyText(response, 413, "Error: request too large");
        return std::nullopt;
    }
    std::optional<FormFields> fields;
    if (read.status == BodyStatus::Ok) fields = DecodeForm(read.body);
    if (!fields) ReplyText(response, 400, "Error: malformed request");
    return fields;
}

}  // namespace zem::service
