#include "update/signed_formats/catalog_blocks.h"

#include <algorithm>
#include <array>
#include <span>

#include "update/signed_formats/catalog_manifest.h"
#include "update/signed_formats/catalog_manifest_fields.h"
#include "update/signed_formats/client_signature.h"
#include "update/signed_formats/signature_check.h"

namespace zem::update {
namespace {

// The rest of a line "<key> <rest>" at `at`, moving `at` past its LF.
std::optional<std::string_view> Field(std::string_view text, std::size_t& at,
                                      std::string_view key) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(at, end - at);
    if (!line.starts_with(key) || line.size() <= key.size() + 1 || line[key.size()] != ' ') {
        return std::nullopt;
    }
    at = end + 1;
    return line.substr(key.size() + 1);
}

bool ParseIndex(std::string_view rest, IndexDigest& index) {
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    index.name = std::string(rest.substr(space + 1));
    return ParseLowerHex(rest.substr(0, space), index.sha256.data(), index.sha256.size()) &&
           IsManifestName(index.name);
}

// The body's fields, and where the signature line starts; nothing when one is out of place.
std::optional<CatalogBlocks> ParseBody(std::string_view text, std::size_t& at) {
    CatalogBlocks blocks;
    at = kBlocksMagic.size();
    auto manifest = Field(text, at, "manifest");
    if (!manifest || !ParseLowerHex(*manifest, blocks.manifestSha256.data(), 32)) {
        return std::nullopt;
    }
    auto count = Field(text, at, "indexes");
    auto number = count ? ParseDecimal(*count, kMaxManifestFiles) : std::nullopt;
    if (!number) return std::nullopt;
    for (std::uint64_t i = 0; i < *number; ++i) {
        IndexDigest index;
        auto line = Field(text, at, "index");
        if (!line || !ParseIndex(*line, index)) return std::nullopt;
        if (!blocks.indexes.empty() && !(blocks.indexes.back().name < index.name)) {
            return std::nullopt;
        }
        blocks.indexes.push_back(std::move(index));
    }
    return blocks;
}

}  // namespace

const digest::Sha256Digest* CatalogBlocks::Find(std::string_view name) const {
    auto at = std::lower_bound(indexes.begin(), indexes.end(), name,
                               [](const IndexDigest& index, std::string_view n) {
                                   return std::string_view(index.name) < n;
                               });
    return at != indexes.end() && at->name == name ? &at->sha256 : nullptr;
}

std::optional<CatalogBlocks> ReadCatalogBlocks(std::string_view text, std::string_view publicKeyHex,
                                               const digest::Sha256Digest& manifestSha256) {
    if (!text.starts_with(kBlocksMagic) || text.size() > kMaxManifestBytes) return std::nullopt;
    std::size_t at = 0;
    std::optional<CatalogBlocks> blocks = ParseBody(text, at);
    const std::size_t bodyBytes = at;
    auto signatureHex = blocks ? Field(text, at, "signature") : std::nullopt;
    std::array<unsigned char, kManifestSignatureBytes> signature{};
    if (!signatureHex || at != text.size() ||
        !ParseLowerHex(*signatureHex, signature.data(), signature.size()) ||
        blocks->manifestSha256 != manifestSha256) {
        return std::nullopt;
    }
    const std::optional<self_update::Ed25519PublicKey> key =
        self_update::ParsePublicKey(publicKeyHex);
    const std::string message = CatalogBlocksSignedMessage(text.substr(0, bodyBytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (!key || !self_update::VerifyEd25519(*key, std::span(bytes, message.size()), signature)) {
        return std::nullopt;
    }
    return blocks;
}

std::optional<std::string> CatalogBlocksBody(CatalogBlocks blocks) {
    std::sort(blocks.indexes.begin(), blocks.indexes.end(),
              [](const IndexDigest& a, const IndexDigest& b) { return a.name < b.name; });
    if (blocks.indexes.size() > kMaxManifestFiles) return std::nullopt;
    std::string body(kBlocksMagic);
    body += "manifest " + Sha256Hex(blocks.manifestSha256) + "\n";
    body += "indexes " + std::to_string(blocks.indexes.size()) + "\n";
    for (std::size_t i = 0; i < blocks.indexes.size(); ++i) {
        const IndexDigest& index = blocks.indexes[i];
        if (!IsManifestName(index.name)) return std::nullopt;
        if (i > 0 && blocks.indexes[i - 1].name == index.name) return std::nullopt;
        body += "index " + Sha256Hex(index.sha256) + " " + index.name + "\n";
    }
    return body;
}

std::string CatalogBlocksSignedMessage(std::string_view body) {
    std::string message(kBlocksContext);
    message.push_back('\0');
    message += body;
    return message;
}

}  // namespace zem::update
