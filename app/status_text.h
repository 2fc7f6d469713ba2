// The status box's text with a count of its replacements, so that a reader who has shown a
// start of it can tell whether the text has only grown since (then only the rest is new).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zem::app {

class StatusText {
  public:
    StatusText() = default;
    StatusText(const StatusText&) = delete;
    StatusText& operator=(const StatusText&) = delete;

    // Replacing counts as a new text; appending does not.
    StatusText& operator=(std::string_view text) {
        text_.assign(text);
        ++generation_;
        return *this;
    }
    StatusText& operator+=(std::string_view text) {
        text_.append(text);
        return *this;
    }
    void clear() { *this = std::string_view(); }

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    // Bumped by every replacement.
    std::uint64_t Generation() const { return generation_; }

    friend bool operator==(const StatusText& a, std::string_view b) { return a.text_ == b; }

  private:
    std::string text_;
    std::uint64_t generation_ = 0;
};

}  // namespace zem::app
