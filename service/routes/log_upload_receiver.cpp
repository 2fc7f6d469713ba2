#include "service/routes/log_upload_receiver.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>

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
    for (int variant = 0; variant < kMaxVariants; ++variant) {
        fs::path target = folder / (variant == 0 ? name_ : name_ + "." + std::to_string(variant));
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
