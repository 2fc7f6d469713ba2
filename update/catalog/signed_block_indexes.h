// With the vendor's manifest in force, the digests it signs of the card files' block indexes:
// its appendix is asked for only when the first changed file with an old copy comes up, so a
// run with none costs no request. Update worker thread.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "digest/sha256.h"
#include "update/catalog/catalog_check.h"
#include "update/list/update_file_record.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

class SignedBlockIndexes {
  public:
    // The session and the records must outlive this object.
    SignedBlockIndexes(net::HttpSession& session, const CatalogTrust& trust,
                       const digest::Sha256Digest& manifestSha256,
                       const std::vector<UpdateFileRecord>& records);

    // The signed digest of record `index`'s block index; null when the appendix has none for
    // it or cannot be had.
    const digest::Sha256Digest* Of(std::size_t index);

  private:
    net::HttpSession& session_;
    CatalogTrust trust_;
    digest::Sha256Digest manifestSha256_;
    const std::vector<UpdateFileRecord>& records_;
    bool asked_ = false;
    std::optional<CatalogBlocks> blocks_;
};

}  // namespace zem::update
