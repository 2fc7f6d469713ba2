// Hand-made record bytes for the update tests, laid out by offset so that the code under test
// does not build its own fixtures.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "update/list/update_file_record.h"

namespace zem::update::test {

struct RawFields {
    std::string name;                // the zero padding is added
    std::uint8_t sizeBytes[4] = {};  // exactly as they stand in the bytes
    std::string version = "";        // up to 15 bytes
    std::uint8_t versionCheck = 0;
    std::uint8_t digestSeed = 0;  // digest bytes are seed, seed + 1, ...
};

inline std::string RawRecord(const RawFields& f) {
    std::string bytes(kRecordBytes, '\0');
    std::memcpy(bytes.data(), f.name.data(), std::min(f.name.size(), kNameBytes));
    std::memcpy(bytes.data() + 248, f.sizeBytes, 4);
    std::memcpy(bytes.data() + 252, f.version.data(), std::min(f.version.size(), kVersionBytes));
    bytes[267] = static_cast<char>(f.versionCheck);
    for (int i = 0; i < 16; ++i) bytes[268 + i] = static_cast<char>(f.digestSeed + i);
    return bytes;
}

// A record in memory with the given name and size, other fields from `seed`.
inline UpdateFileRecord MakeRecord(std::string_view name, std::uint32_t size,
                                   std::uint8_t seed = 0) {
    UpdateFileRecord record{};
    std::memcpy(record.name, name.data(), std::min(name.size(), kNameBytes));
    record.size = size;
    for (std::size_t i = 0; i < kVersionBytes; ++i)
        record.version[i] = static_cast<std::uint8_t>(seed + i);
    record.versionCheck = seed;
    for (std::size_t i = 0; i < kDigestBytes; ++i)
        record.digest[i] = static_cast<std::uint8_t>(seed * 3 + i);
    return record;
}

// MD5 of `bytes` as a record stores it.
inline void Md5Into(std::string_view bytes, std::uint8_t (&digest)[kDigestBytes]) {
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
}

inline bool SameBytes(const UpdateFileRecord& a, const UpdateFileRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace zem::update::test
