// MD5 fed piece by piece (hash_stream.h). Any thread; one object per thread.
#pragma once

#include <array>
#include <cstdint>

#include "digest/hash_stream.h"

namespace zem::digest {

// 16 bytes in the byte order of the MD5 result.
using Md5Digest = std::array<std::uint8_t, 16>;

class Md5Hash : public FixedSizeHash<16> {
  public:
    Md5Hash() : FixedSizeHash(HashAlgorithm::Md5) {}
};

}  // namespace zem::digest
