// Keeps the window's copy of the status text and the status box equal to the board's
// statusText at a cost in proportion to what was added, not to the whole text: a full update
// appends some 90,000 texts. The box must be set only through it. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/status_text.h"
#include "platform/dialog.h"

namespace zem::app {

class StatusBoxSync {
  public:
    // While holding the board text's lock: `member` := `board`, copying only what was added.
    void TakeFromBoard(const StatusText& board, StatusText& member);
    // The box := `member`. Appends when the box holds a start of `member` that the user has
    // not edited; sets the whole text otherwise.
    void Show(platform::Dialog& dialog, int boxId, const StatusText& member);
    // A new window: nothing is known of its box.
    void Reset() { *this = StatusBoxSync(); }
    // True when the box shows exactly `member` and the user has not edited it.
    bool BoxHolds(const platform::Dialog& dialog, int boxId, const StatusText& member) const;

  private:
    struct Copy {
        bool known = false;
        std::uint64_t sourceGeneration = 0;
        std::uint64_t targetGeneration = 0;
        std::size_t length = 0;  // bytes of the source the target holds
    };
    // The target still holds the first `length` bytes of the source: neither was replaced
    // since, and the source only grew.
    static bool StillPrefix(const Copy& copy, const StatusText& source, std::uint64_t targetGen);

    Copy member_;  // member_ holds the board's text; target = the member
    Copy box_;     // the box holds the member's text; target generation unused
};

}  // namespace zem::app
