// Salted password hashes (PBKDF2-HMAC-SHA256) and their constant-time check. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zem::service {

inline constexpr std::uint32_t kDefaultPasswordIterations = 100'000;

struct PasswordHash {
    std::string salt;  // raw bytes
    std::string hash;  // raw bytes
    std::uint32_t iterations = 0;
};

// nullopt when the system's random source fails.
std::optional<PasswordHash> MakePasswordHash(std::string_view password,
                                             std::uint32_t iterations = kDefaultPasswordIterations);

// Costs the same time whether or not the password matches.
bool VerifyPassword(std::string_view password, const PasswordHash& stored);

// A hash of a random password, to spend the same time on a serial that does not exist.
const PasswordHash& DecoyPasswordHash();

// Random bytes from the system's generator; nullopt when it fails.
std::optional<std::string> RandomBytes(std::size_t count);

}  // namespace zem::service
