// Receives one log upload (the multipart parts "file" and "name") into a staging file and
// moves it into the serial's log folder only when it is complete and on disk. Whatever goes
// wrong, nothing is left behind. One server worker thread per receiver.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/common/unique_fd.h"

namespace zem::service {

class LogUploadReceiver {
  public:
    LogUploadReceiver(std::filesystem::path incomingDir, std::size_t limit);
    ~LogUploadReceiver();  // removes the staging file unless it was stored
    LogUploadReceiver(const LogUploadReceiver&) = delete;
    LogUploadReceiver& operator=(const LogUploadReceiver&) = delete;

    // Multipart callbacks; false stops the reading (see Failure()).
    bool OnPartStart(std::string_view partName);
    bool OnData(const char* data, std::size_t length);

    enum class Failure { None, TooLarge, Malformed, Storage };
    Failure LastFailure() const { return failure_; }

    // The name the client gave, valid once both parts arrived.
    bool Complete() const { return haveFile_ && haveName_; }
    const std::string& Name() const { return name_; }

    // Flushes the file to disk and moves it to folder/Name() (folders are made). An existing
    // file of that name is kept: the new one then gets the first free "Name().N", unless the
    // newest of them holds the same bytes (a repeated upload), which is then the one returned.
    // Returns the stored path, empty on failure.
    std::filesystem::path Store(const std::filesystem::path& folder);

  private:
    enum class Part { None, File, Name, Other };
    bool Fail(Failure failure);

    std::filesystem::path incomingDir_;
    std::size_t limit_;
    std::size_t received_ = 0;
    Part part_ = Part::None;
    bool haveFile_ = false;
    bool haveName_ = false;
    std::string name_;
    std::filesystem::path stagingPath_;
    UniqueFd staging_;
    Failure failure_ = Failure::None;
};

}  // namespace zem::service
