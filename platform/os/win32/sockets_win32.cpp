#include "platform/sockets.h"

#include <winsock2.h>

namespace zem::platform {

void WidenReceiveWindow(std::uintptr_t socket) {
    const auto handle = static_cast<SOCKET>(socket);
    int current = 0;
    int length = sizeof(current);
    if (::getsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&current), &length) ==
            0 &&
        current >= kReceiveWindowBytes) {
        return;
    }
    const int wanted = kReceiveWindowBytes;
    ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted),
                 sizeof(wanted));
}

}  // namespace zem::platform
