// The crypto a client signature check needs: SHA-512 fed piece by piece and an Ed25519
// verification. The one implementation file beside it holds the crypto library's calls, so
// that each build can bring its own. Any thread; one object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace zem::update::self_update {

inline constexpr std::size_t kSha512Size = 64;
inline constexpr std::size_t kEd25519KeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

using Sha512Digest = std::array<unsigned char, kSha512Size>;

class Sha512Hash {
  public:
    Sha512Hash();
    ~Sha512Hash();
    Sha512Hash(const Sha512Hash&) = delete;
    Sha512Hash& operator=(const Sha512Hash&) = delete;

    void Update(const unsigned char* data, std::size_t size);
    // The digest of everything fed; nothing when a step failed. Call once.
    std::optional<Sha512Digest> Final();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether the crypto library takes these 32 bytes as an Ed25519 public key.
bool AcceptsEd25519Key(std::span<const unsigned char, kEd25519KeySize> publicKey);

// True when `signature` is the Ed25519 signature of `message` under `publicKey`.
bool VerifyEd25519(std::span<const unsigned char, kEd25519KeySize> publicKey,
                   std::span<const unsigned char> message,
                   std::span<const unsigned char, kEd25519SignatureSize> signature);

}  // namespace zem::update::self_update
