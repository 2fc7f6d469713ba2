#include "update/catalog/signed_block_indexes.h"

namespace zem::update {

SignedBlockIndexes::SignedBlockIndexes(net::HttpSession& session, const CatalogTrust& trust,
                                       const digest::Sha256Digest& manifestSha256,
                                       const std::vector<UpdateFileRecord>& records)
    : session_(session), trust_(trust), manifestSha256_(manifestSha256), records_(records) {}

const digest::Sha256Digest* SignedBlockIndexes::Of(std::size_t index) {
    if (!asked_) {
        asked_ = true;
        blocks_ = FetchCatalogBlocks(session_, trust_, manifestSha256_);
    }
    return blocks_ ? blocks_->Find(NameOf(records_[index])) : nullptr;
}

}  // namespace zem::update
