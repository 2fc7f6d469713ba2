// SHA-256 fed piece by piece (hash_stream.h), the digest the vendor's signed catalog manifest
// gives for each card file. Any thread; one object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "digest/hash_stream.h"

namespace zem::digest {

inline constexpr std::size_t kSha256Bytes = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Bytes>;

class Sha256Hash : public FixedSizeHash<kSha256Bytes> {
  public:
    Sha256Hash() : FixedSizeHash(HashAlgorithm::Sha256) {}
};

}  // namespace zem::digest
