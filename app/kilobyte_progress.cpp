#include "app/kilobyte_progress.h"

#include <algorithm>
#include <limits>

namespace zem::app {

std::int32_t Kilobytes(std::int64_t bytes) {
    bytes = std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes) / 1024;
}

}  // namespace zem::app
