// SHA-256 fed piece by piece, the digest the vendor's signed catalog manifest gives for each
// card file. The one implementation file beside it holds the crypto library's calls, so that
// each build can bring its own. Any thread; one object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zem::digest {

inline constexpr std::size_t kSha256Bytes = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Bytes>;

class Sha256Hash {
  public:
    Sha256Hash();
    ~Sha256Hash();
    Sha256Hash(const Sha256Hash&) = delete;
    Sha256Hash& operator=(const Sha256Hash&) = delete;

    // False once anything failed; later calls then change nothing.
    bool Update(const void* data, std::size_t size);
    // The digest of everything fed; nothing when a step failed. Call once.
    std::optional<Sha256Digest> Final();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zem::digest
