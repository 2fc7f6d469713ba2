// The counter's kilobytes during a download (the manual, a new client), as JobReport's
// ShowKilobytes shows them. Any thread.
#pragma once

#include <cstdint>

namespace zem::app {

// Byte counts as whole kilobytes, 0 below 0 and capped at what the counter holds.
std::int32_t Kilobytes(std::int64_t bytes);

}  // namespace zem::app
