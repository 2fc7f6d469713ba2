#include "service/http/file_streaming.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "service/common/unique_fd.h"
#include "service/http/byte_range.h"
#include "service/http/framed_stream.h"
#include "service/http/text_reply.h"

namespace zem::service {

namespace {

constexpr std::size_t kBlockSize = 256u << 10;

// What the library is told was written for a file region that goes out by sendfile; never
// sent nor read. Untouched, it costs no memory.
char standIn[4u << 20];

struct OpenFile {
    std::shared_ptr<const UniqueFd> fd;
    std::string prefix;
    std::vector<char> block;  // only where there is no stream to send from the file
};

bool StillAsCatalogued(int fd, const FileStamp& stamp) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FileStamp now{
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    return now == stamp;
}

bool ProvideBlock(OpenFile& file, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (offset < file.prefix.size()) {
        std::size_t count = std::min(file.prefix.size() - offset, length);
        return sink.write(file.prefix.data() + offset, count);
    }
    off_t fileOffset = static_cast<off_t>(offset - file.prefix.size());
    if (FramedStream* stream = FramedStream::Current()) {
        std::size_t count = std::min(length, sizeof standIn);
        return stream->SendFile(file.fd, static_cast<std::uint64_t>(fileOffset), count) &&
               sink.write(standIn, count);
    }
    if (file.block.empty()) file.block.resize(std::min(length, kBlockSize));
    std::size_t want = std::min(length, file.block.size());
    ssize_t got;
    do {
        got = ::pread(file.fd->Get(), file.block.data(), want, fileOffset);
    } while (got < 0 && errno == EINTR);
    // A file that shrank under us ends the transfer short rather than padding it.
    if (got <= 0) return false;
    return sink.write(file.block.data(), static_cast<std::size_t>(got));
}

// The request's one Range header; two of them are as good as none.
std::optional<ByteRange> RequestedRange(const httplib::Request& request) {
    const std::string name(kRangeHeader);
    if (request.get_header_value_count(name) != 1) return std::nullopt;
    return ParseByteRange(request.get_header_value(name));
}

}  // namespace

void StreamFile(const httplib::Request& request, httplib::Response& response,
                const std::filesystem::path& path, const FileStamp& stamp, std::string prefix,
                std::string_view contentType) {
    auto file = std::make_shared<OpenFile>();
    file->fd = std::make_shared<const UniqueFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file->fd->Valid()) {
        ReplyText(response, 503, "Error: the file cannot be read");
        return;
    }
    if (!StillAsCatalogued(file->fd->Get(), stamp)) {
        ReplyText(response, 503, "Error: the catalog changed; it must be read again");
        return;
    }
    file->prefix = std::move(prefix);
    std::size_t total = file->prefix.size() + static_cast<std::size_t>(stamp.size);
    const RangeDecision range = DecideRange(RequestedRange(request), total);
    if (range.answer == RangeDecision::Answer::Unsatisfiable) {
        // The total alone: no body of error text.
        response.status = 416;
        response.set_header("Content-Range", ContentRangeValue(range, total));
        return;
    }
    response.status = range.answer == RangeDecision::Answer::Part ? 206 : 200;
    if (response.status == 206) {
        response.set_header("Content-Range", ContentRangeValue(range, total));
    }
    const auto start = static_cast<std::size_t>(range.first);
    response.set_content_provider(
        static_cast<std::size_t>(range.length), std::string(contentType),
        [file, start](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return ProvideBlock(*file, start + offset, length, sink);
        });
}

}  // namespace zem::service
