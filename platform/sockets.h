// What the program asks of a connection's socket beside what libcurl does with it.
//
// Threads: any.
#pragma once

#include <cstdint>

namespace zem::platform {

// Received bytes a connection's socket may hold before the program reads them.
inline constexpr int kReceiveWindowBytes = 4 << 20;

// Lets the socket of a connection being made hold kReceiveWindowBytes received, unless it may
// hold more already, so that each read of a large download takes a large piece: on Windows
// every read and every wait is a call into the system of its own, and the default window hands
// out a fraction of what a fast line brings in between two reads. On POSIX nothing: the
// kernel grows the window as the reads go. A refusal is ignored; reads just stay smaller.
void WidenReceiveWindow(std::uintptr_t socket);

}  // namespace zem::platform
