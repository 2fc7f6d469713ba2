#include "digest/file_digest.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "text/utf8.h"

namespace zem::digest {
namespace {

// Large reads keep the hash at the speed of the disk cache; the buffer is not zeroed.
constexpr std::size_t kReadSize = 1 << 20;

bool AcceptablePath(const std::string& path) {
    std::optional<std::size_t> units = text::Utf16Length(path);
    return units && *units <= kMaxDigestPathUnits && path.find('\0') == std::string::npos;
}

// A buffer no larger than the file, as a card holds tens of thousands of small ones. Not one
// kept per thread: the Windows runtime may free a thread's own storage before the destructors
// of what it holds, and a thread that ended after hashing then crashed.
std::unique_ptr<unsigned char[]> ReadBuffer(std::int64_t size, std::size_t& bytes) {
    bytes = size >= 0 && size < static_cast<std::int64_t>(kReadSize)
                ? std::max<std::size_t>(static_cast<std::size_t>(size), 1)
                : kReadSize;
    return std::make_unique_for_overwrite<unsigned char[]>(bytes);
}

// Feeds the whole file to `hash`, or its first `size` bytes when the size is known (-1 when
// not): a file is then read without the extra read that only finds its end. False on any
// open or read failure, and once `stop` is true. A file longer than one read is then read ahead by
// the system while the digest works, so that a cold card is read at the speed of the card.
template <class Hash>
bool DigestOpenFile(platform::File& file, Hash& hash, std::int64_t size = -1,
                    const std::atomic<bool>* stop = nullptr) {
    std::size_t bytes = 0;
    const std::unique_ptr<unsigned char[]> buffer = ReadBuffer(size, bytes);
    bool readingAhead = false;
    std::int64_t total = 0;
    while (total != size) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        std::int64_t n = file.Read(buffer.get(), bytes);
        if (n < 0) return false;
        if (n == 0) return size < 0;
        if (!readingAhead && n == static_cast<std::int64_t>(kReadSize)) {
            file.ExpectWholeRead();
            readingAhead = true;
        }
        if (!hash.Update(buffer.get(), static_cast<std::size_t>(n))) return false;
        total += n;
    }
    return true;
}

bool DigestContents(const std::string& path, Md5Hash& hash) {
    std::unique_ptr<platform::File> file = platform::File::Open(path, platform::File::Mode::Read);
    return file && DigestOpenFile(*file, hash);
}

template <class Hash, std::size_t N>
bool Finish(Hash& hash, std::span<std::uint8_t, N> digestOut) {
    const auto digest = hash.Final();
    if (!digest) return false;
    std::copy(digest->begin(), digest->end(), digestOut.begin());
    return true;
}

template <class Hash, std::size_t N>
bool DigestFileOfSize(const std::string& path, std::int64_t size,
                      std::span<std::uint8_t, N> digestOut, const std::atomic<bool>* stop) {
    if (size < 0 || !AcceptablePath(path)) return false;
    std::unique_ptr<platform::File> file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file || file->Size() != size) return false;
    Hash hash;
    return DigestOpenFile(*file, hash, size, stop) && Finish(hash, digestOut);
}

}  // namespace

bool HashFileOfSize(const std::string& path, std::int64_t size,
                    std::span<std::uint8_t, 16> digestOut, const std::atomic<bool>* stop) {
    return DigestFileOfSize<Md5Hash>(path, size, digestOut, stop);
}

bool Sha256FileOfSize(const std::string& path, std::int64_t size,
                      std::span<std::uint8_t, kSha256Bytes> digestOut,
                      const std::atomic<bool>* stop) {
    return DigestFileOfSize<Sha256Hash>(path, size, digestOut, stop);
}

std::optional<std::string> HashFile(const std::string& path,
                                    std::span<std::uint8_t, 16> digestOut) {
    if (!AcceptablePath(path)) return std::nullopt;
    Md5Hash hash;
    if (!DigestContents(path, hash) || !Finish(hash, digestOut)) return std::nullopt;
    return DigestToHex(std::span<const std::uint8_t, 16>(digestOut));
}

std::string DigestToHex(std::span<const std::uint8_t> digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (std::uint8_t byte : digest) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

std::int64_t QueryFileSize(const std::string& path) {
    if (!AcceptablePath(path)) return -1;
    return platform::FileSize64(path);
}

}  // namespace zem::digest
