#include "service/http/accel_redirect.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include "service/http/text_reply.h"

namespace zem::service {
namespace {

namespace fs = std::filesystem;

// A location below the internal prefix: letters, digits and ". - _" as they are, every other
// byte percent-encoded, so that a catalog name can never reach another location.
std::string LocationPart(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || c == '.' || c == '-' || c == '_';
        if (plain) {
            encoded.push_back(c);
        } else {
            encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return encoded;
}

std::string CopyName(const CatalogFile& file) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (std::uint8_t byte : file.entry.digest) name += {kHex[byte >> 4], kHex[byte & 0x0F]};
    return name + "-" + std::to_string(file.stamp.size);
}

// "BF" and the file, written beside the copy and renamed into place: instances that share the
// data folder may make the same copy at once, and none ever sees half of one.
bool MakePrefixedCopy(const fs::path& source, const fs::path& copy) {
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    const fs::path temporary =
        copy.string() + ".tmp" + std::to_string(::getpid()) + "-" +
        std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "BF";
        if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
        out.flush();
        if (!in || !out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, copy, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

}  // namespace

void RedirectToFile(httplib::Response& response, const std::string& prefix, std::string_view folder,
                    std::string_view name, const fs::path& path, const FileStamp& stamp) {
    if (StampOf(path) != std::optional<FileStamp>(stamp)) {
        ReplyText(response, 503, "Error: the catalog changed; it must be read again");
        return;
    }
    response.status = 200;
    response.set_header("X-Accel-Redirect", prefix + std::string(folder) + LocationPart(name));
}

void RedirectToCardFile(httplib::Response& response, const std::string& prefix,
                        const fs::path& dataDir, const CatalogFile& file) {
    const std::string name = CopyName(file);
    const fs::path copy = dataDir / kAccelFolder / name;
    std::error_code error;
    const bool present = fs::file_size(copy, error) == file.stamp.size + 2 && !error;
    if (StampOf(file.path) != std::optional<FileStamp>(file.stamp) ||
        (!present && !MakePrefixedCopy(file.path, copy))) {
        ReplyText(response, 503, "Error: the file cannot be read");
        return;
    }
    response.status = 200;
    response.set_header("X-Accel-Redirect", prefix + "card/" + LocationPart(name));
}

}  // namespace zem::service
