#include "service/routes/log_upload_receiver.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zem::service {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameLimit = 1024;
constexpr int kMaxVariants = 1000;

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SyncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Valid() && ::fsync(fd.Get()) == 0;
}

// Moves `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool MoveNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link also refuses an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// Whether two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
    UniqueFd first(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd second(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat one {};
    struct stat two {};
    if (!first.Valid() || !second.Valid() || ::fstat(first.Get(), &one) != 0 ||
        ::fstat(second.Get(), &two) != 0 || one.st_size != two.st_size) {
        return false;
    }
    std::string left(64 << 10, '\0');
    std::string right(left.size(), '\0');
    for (;;) {
        ssize_t n = ::read(first.Get(), left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t got = 0; got < n;) {
            ssize_t m = ::read(second.Get(), right.data() + got, static_cast<std::size_t>(n - got));
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) return false;
            got += m;
        }
        if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) != 0) return false;
    }
}

// Instances on one data folder store into a folder one at a time.
UniqueFd LockFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (fd.Valid() && ::flock(fd.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) return UniqueFd();
    }
    return fd;
}

}  // namespace

LogUploadReceiver::LogUploadReceiver(fs::path incomingDir, std::size_t limit)
    : incomingDir_(std::move(incomingDir)), limit_(limit) {}

LogUploadReceiver::~LogUploadReceiver() {
    staging_.Reset();
    if (!stagingPath_.empty()) ::unlink(stagingPath_.c_str());
}

bool LogUploadReceiver::Fail(Failure failure) {
    failure_ = failure;
    return false;
}

bool LogUploadReceiver::OnPartStart(std::string_view partName) {
    if (partName == "file") {
        if (haveFile_) return Fail(Failure::Malformed);
        std::string pattern = (incomingDir_ / "upload-XXXXXX").string();
        staging_ = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!staging_.Valid()) return Fail(Failure::Storage);
        stagingPath_ = pattern;
        haveFile_ = true;
        part_ = Part::File;
    } else if (partName == "name") {
        if (haveName_) return Fail(Failure::Malformed);
        haveName_ = true;
        part_ = Part::Name;
    } else {
        part_ = Part::Other;
    }
    return true;
}

bool LogUploadReceiver::OnData(const char* data, std::size_t length) {
    received_ += length;
    if (received_ > limit_) return Fail(Failure::TooLarge);
    switch (part_) {
        case Part::File:
            return WriteAll(staging_.Get(), data, length) || Fail(Failure::Storage);
        case Part::Name:
            if (name_.size() + length > kNameLimit) return Fail(Failure::Malformed);
            name_.append(data, length);
            return true;
        case Part::Other:
            return true;
        case Part::None:
            break;
    }
    return Fail(Failure::Malformed);
}

fs::path LogUploadReceiver::Store(const fs::path& folder) {
    if (!Complete() || failure_ != Failure::None) return {};
    if (::fsync(staging_.Get()) != 0 || !staging_.Close()) {
        failure_ = Failure::Storage;
        return {};
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        failure_ = Failure::Storage;
        return {};
    }
    UniqueFd lock = LockFolder(folder);
    if (!lock.Valid()) {
        failure_ = Failure::Storage;
        return {};
    }
    auto variantPath = [&](int variant) {
        return folder / (variant == 0 ? name_ : name_ + "." + std::to_string(variant));
    };
    int firstFree = 0;
    while (firstFree < kMaxVariants && fs::exists(variantPath(firstFree), ec)) ++firstFree;
    // The same bytes as the newest file of the name: this upload was sent again (its first
    // answer was lost on the way), and is stored once.
    if (firstFree > 0 && SameBytes(stagingPath_, variantPath(firstFree - 1))) {
        return variantPath(firstFree - 1);
    }
    for (int variant = firstFree; variant < kMaxVariants; ++variant) {
        fs::path target = variantPath(variant);
        if (MoveNoReplace(stagingPath_, target)) {
            stagingPath_.clear();
            if (!SyncFolder(folder)) {
                failure_ = Failure::Storage;
                return {};
            }
            return target;
        }
        if (errno != EEXIST) break;
    }
    failure_ = Failure::Storage;
    return {};
}

}  // namespace zem::service
