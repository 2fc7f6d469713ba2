#include "service/catalog/block_index_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <vector>

#include "service/common/small_file.h"
#include "service/common/text_codec.h"
#include "service/common/unique_fd.h"

namespace zem::service {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMinBlock = 1024;
constexpr std::uint32_t kMaxBlock = 64 * 1024;
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryBytes = 12;

void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t BlockCount(std::uint64_t size) {
    const std::uint32_t block = IndexBlockSize(size);
    return (size + block - 1) / block;
}

std::string Header(std::uint64_t size) {
    std::string header = "ZBI1";
    PutLe(header, IndexBlockSize(size), 4);
    PutLe(header, size, 8);
    return header;
}

std::uint32_t Rolling(const std::vector<unsigned char>& block) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    const auto length = static_cast<std::uint32_t>(block.size());
    for (std::uint32_t i = 0; i < length; ++i) {
        a += block[i];
        b += (length - i) * block[i];
    }
    return (a & 0xFFFF) | (b & 0xFFFF) << 16;
}

bool AddEntry(std::string& index, const std::vector<unsigned char>& block) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(block.data(), block.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return false;
    }
    PutLe(index, Rolling(block), 4);
    index.append(reinterpret_cast<const char*>(digest), 8);
    return true;
}

// Reads up to `size` bytes; fewer only at the file's end. -1 on an error.
ssize_t ReadFull(int fd, unsigned char* into, std::size_t size) {
    std::size_t held = 0;
    while (held < size) {
        const ssize_t got = ::read(fd, into + held, size - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        held += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(held);
}

bool IsWholeIndexFor(const std::string& bytes, std::uint64_t size) {
    return bytes.size() == kHeaderBytes + BlockCount(size) * kEntryBytes &&
           bytes.compare(0, kHeaderBytes, Header(size)) == 0;
}

// Written under a name of its own first, so that an instance never reads half an index.
bool StoreIndex(const fs::path& dir, const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path temporary = target.string() + ".new-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "<32 hex digits>-<digits>.zbi", and the same with ".new-<digits>" after it.
bool IsKeptIndexName(const std::string& name, bool& temporary) {
    const std::size_t dash = name.find('-');
    if (dash != 32 || !std::all_of(name.begin(), name.begin() + 32, IsHex)) return false;
    const std::size_t dot = name.find(".zbi", dash);
    if (dot == std::string::npos || dot == dash + 1) return false;
    if (!std::all_of(name.begin() + dash + 1, name.begin() + dot, IsDigit)) return false;
    const std::string rest = name.substr(dot + 4);
    temporary = !rest.empty();
    return rest.empty() || (rest.size() > 5 && rest.compare(0, 5, ".new-") == 0 &&
                            std::all_of(rest.begin() + 5, rest.end(), IsDigit));
}

}  // namespace

std::uint32_t IndexBlockSize(std::uint64_t fileSize) {
    std::uint32_t block = kMinBlock;
    while (block < kMaxBlock && std::uint64_t{block} * block < fileSize) block *= 2;
    return block;
}

std::string KeptIndexName(const Md5Digest& digest, std::uint64_t size) {
    return EncodeHex(digest.data(), digest.size()) + "-" + std::to_string(size) + ".zbi";
}

std::optional<std::string> BuildBlockIndex(const fs::path& path, std::uint64_t size) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return std::nullopt;
    const std::uint32_t blockSize = IndexBlockSize(size);
    std::string index = Header(size);
    index.reserve(kHeaderBytes + BlockCount(size) * kEntryBytes);
    std::vector<unsigned char> block(blockSize);
    for (std::uint64_t done = 0; done < size; done += blockSize) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - done));
        if (ReadFull(fd.Get(), block.data(), want) != static_cast<ssize_t>(want))
            return std::nullopt;
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(want), block.end(), 0);
        if (!AddEntry(index, block)) return std::nullopt;
    }
    unsigned char extra = 0;
    if (ReadFull(fd.Get(), &extra, 1) != 0) return std::nullopt;
    return index;
}

std::shared_ptr<const std::string> KeptBlockIndex(const fs::path& indexDir, const fs::path& path,
                                                  const Md5Digest& digest, std::uint64_t size,
                                                  std::string& warning) {
    const fs::path kept = indexDir / KeptIndexName(digest, size);
    const std::size_t whole = kHeaderBytes + BlockCount(size) * kEntryBytes;
    if (auto bytes = ReadSmallFile(kept, whole); bytes && IsWholeIndexFor(*bytes, size)) {
        // Read now: no other instance takes it for stale.
        std::error_code ec;
        fs::last_write_time(kept, fs::file_time_type::clock::now(), ec);
        return std::make_shared<const std::string>(std::move(*bytes));
    }
    std::optional<std::string> built = BuildBlockIndex(path, size);
    if (!built) return nullptr;
    if (!StoreIndex(indexDir, kept, *built)) {
        warning = "cannot keep the block index of " + path.string() + " in " + indexDir.string();
    }
    return std::make_shared<const std::string>(std::move(*built));
}

void RemoveStaleBlockIndexes(const fs::path& indexDir, const std::set<std::string>& named) {
    const fs::file_time_type before = fs::file_time_type::clock::now() - kStaleIndexAge;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(indexDir, ec)) {
        const std::string name = entry.path().filename().string();
        bool temporary = false;
        if (!IsKeptIndexName(name, temporary) || (!temporary && named.count(name) != 0)) continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entryError) continue;
        const fs::file_time_type written = entry.last_write_time(entryError);
        if (!entryError && written < before) fs::remove(entry.path(), entryError);
    }
}

}  // namespace zem::service
