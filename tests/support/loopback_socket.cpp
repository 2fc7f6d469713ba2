#include "tests/support/loopback_socket.h"

namespace zem::test {

std::string ReadRequestHead(LoopbackConnection& connection, std::chrono::milliseconds timeout) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!connection.Receive(head, 1024, timeout)) break;
    }
    return head;
}

}  // namespace zem::test
