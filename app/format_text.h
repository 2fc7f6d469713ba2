// printf-style formatting of catalog texts into a UTF-8 string.
#pragma once

#include <string>

#if defined(__GNUC__)
#define ZEM_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define ZEM_PRINTF_FORMAT
#endif

namespace zem::app {

// Any thread.
std::string FormatText(const char* format, ...) ZEM_PRINTF_FORMAT;

}  // namespace zem::app
