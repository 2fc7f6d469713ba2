// MD5 fed piece by piece. The one implementation file beside it holds the crypto library's
// calls, so that each build can bring its own. Any thread; one object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zem::digest {

// 16 bytes in the byte order of the MD5 result.
using Md5Digest = std::array<std::uint8_t, 16>;

class Md5Hash {
  public:
    Md5Hash();
    ~Md5Hash();
    Md5Hash(const Md5Hash&) = delete;
    Md5Hash& operator=(const Md5Hash&) = delete;

    // False once anything failed; later calls then change nothing.
    bool Update(const void* data, std::size_t size);
    // The digest of everything fed; nothing when a step failed. Call once.
    std::optional<Md5Digest> Final();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zem::digest
