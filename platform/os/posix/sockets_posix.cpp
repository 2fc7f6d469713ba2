#include "platform/sockets.h"

namespace zem::platform {

// A window set by hand would stop the kernel's own sizing of it.
void WidenReceiveWindow(std::uintptr_t) {}

}  // namespace zem::platform
