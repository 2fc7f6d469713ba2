// The header checksum of a Windows program (PE file): the 16-bit one's-complement style sum
// of the whole file, the checksum field read as zero, plus the file's length. Windows checks
// it only for drivers and system DLLs, but tools that compare it flag a stale one. The
// signing tool's thread.
#pragma once

#include <cstdint>
#include <string>

#include "update/signed_formats/pe_layout.h"

namespace zem::tools {

class PeChecksum {
  public:
    explicit PeChecksum(update::self_update::ByteRange field) : field_(field) {}
    // The file's bytes in order, in pieces of any size.
    void Update(const unsigned char* data, std::size_t size);
    std::uint32_t Value() const;

  private:
    update::self_update::ByteRange field_;
    std::uint64_t sum_ = 0;
    std::uint64_t length_ = 0;
    unsigned lowByte_ = 0;  // of a word whose high byte is still to come
};

// Copies the program at `from` to `to` with its checksum field set to the checksum of the
// copy. False when either file fails.
bool CopyWithPeChecksum(const std::string& from, const std::string& to,
                        update::self_update::ByteRange field);

}  // namespace zem::tools
