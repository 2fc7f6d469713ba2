// A client file as its signature sees it. In a Windows program (PE file) the signature block
// sits right before the Authenticode certificate table when there is one, and the signed bytes
// leave out what Authenticode rewrites: the header checksum, the security directory entry and
// the table. Any other file is signed over all its bytes with the block at its end. Shared by
// the check and the signing tool. Any thread; one object per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/signed_formats/pe_layout.h"
#include "update/signed_formats/signature_block.h"

namespace zem::platform {
class File;
}

namespace zem::update::self_update {

class SignedFile {
  public:
    // Nothing when the file cannot be opened or its first bytes read.
    static std::unique_ptr<SignedFile> Open(const std::string& path);
    ~SignedFile();
    SignedFile(const SignedFile&) = delete;
    SignedFile& operator=(const SignedFile&) = delete;

    const PeLayout& Layout() const { return layout_; }

    // Reads the file up to its certificate table (to its end when it has none): every byte but
    // the last kSignatureBlockSize goes to `sink` in order, those are left in `tail`.
    StreamStatus Stream(const StreamSink& sink, SignatureBytes& tail);

    // After Stream: the offset of what was left in `tail`.
    std::uint64_t TailOffset() const { return read_ - tailSize_; }

    // After Stream: true when the rest of the file is exactly the certificate table the
    // headers name (always true without one), so a file that changed while read is refused.
    bool RestIsTheTable();

  private:
    SignedFile() = default;
    std::int64_t Read(unsigned char* buffer, std::size_t size);

    std::unique_ptr<platform::File> file_;
    std::vector<unsigned char> head_;
    std::size_t headServed_ = 0;
    std::uint64_t fileSize_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t tailSize_ = 0;
    PeLayout layout_;
};

// Feeds `hash` the signed bytes among `size` bytes that start at `offset` in the file: all of
// them, except the PE fields Authenticode rewrites.
void HashSigned(Sha512Hash& hash, const PeLayout& layout, const unsigned char* data,
                std::size_t size, std::uint64_t offset);

}  // namespace zem::update::self_update
