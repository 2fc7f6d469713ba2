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

// FaultInjected, and when it is, the injected kind's system error made the calling thread's
// LastFileError, as a real failure would leave it. Each OS implementation of platform/files.h
// has it; its portable operations (files.cpp) ask it too.
bool InjectedFailure(FileOp op, const std::string& nativePath);

}  // namespace zem::platform::detail
