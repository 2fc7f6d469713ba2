// The update request's reply, copied out of the session before the session carries anything
// else (every later transfer replaces the session's reply). Update worker thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace zem::update {

class AnswerCopy {
  public:
    // Nothing when memory for the copy cannot be had.
    static std::optional<AnswerCopy> Of(std::string_view reply);

    std::string_view Bytes() const { return {bytes_.get(), size_}; }
    // Frees the copy once nothing needs it any more.
    void Release() {
        bytes_.reset();
        size_ = 0;
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace zem::update
