// A digest fed piece by piece, for the algorithms the program uses (md5.h, sha256.h). The one
// implementation file beside it holds the crypto library's calls, so that each build can bring
// its own. Any thread; one object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zem::digest {

enum class HashAlgorithm { Md5, Sha256 };

class HashStream {
  public:
    explicit HashStream(HashAlgorithm algorithm);
    ~HashStream();
    HashStream(const HashStream&) = delete;
    HashStream& operator=(const HashStream&) = delete;

    // False once anything failed; later calls then change nothing.
    bool Update(const void* data, std::size_t size);

  protected:
    // Writes the digest of everything fed to `out`, which holds exactly `size` bytes; false
    // when a step failed or the digest is of another size. Once: later calls fail.
    bool FinishInto(std::uint8_t* out, std::size_t size);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A HashStream whose digest has `Bytes` bytes.
template <std::size_t Bytes>
class FixedSizeHash : public HashStream {
  public:
    using Digest = std::array<std::uint8_t, Bytes>;
    using HashStream::HashStream;

    // The digest of everything fed; nothing when a step failed. Call once.
    std::optional<Digest> Final() {
        Digest digest{};
        if (!FinishInto(digest.data(), digest.size())) return std::nullopt;
        return digest;
    }
};

}  // namespace zem::digest
