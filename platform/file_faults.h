// The faults tests inject into file operations, kept once for every OS implementation of
// platform/files.h. Any thread.
#pragma once

#include <string>

#include "platform/files.h"

namespace zem::platform::detail {

// Whether the hook set by SetFileFaultHook makes `op` on `nativePath` fail. The caller then
// reports the failure with its system's I/O error.
bool FaultInjected(FileOp op, const std::string& nativePath);
// The kind of error an injected fault reports.
FileErrorKind InjectedErrorKind();

}  // namespace zem::platform::detail
