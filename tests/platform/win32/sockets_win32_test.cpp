// A connection's socket gets the wide receive window, whatever its default was.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sockets.h"

namespace zem::platform {
namespace {

class SocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(socket_, INVALID_SOCKET);
    }
    void TearDown() override {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
        ::WSACleanup();
    }
    int Window() const {
        int bytes = 0;
        int length = sizeof(bytes);
        EXPECT_EQ(
            ::getsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &length),
            0);
        return bytes;
    }
    SOCKET socket_ = INVALID_SOCKET;
};

TEST_F(SocketTest, AFreshSocketMayHoldTheWideWindow) {
    ASSERT_LT(Window(), kReceiveWindowBytes);  // else this test shows nothing
    WidenReceiveWindow(static_cast<std::uintptr_t>(socket_));
    EXPECT_GE(Window(), kReceiveWindowBytes);
}

}  // namespace
}  // namespace zem::platform
