// Whether the vendor's signed catalog manifest is in force for one update session: asked for
// right after the login on the same session, its signature, format, expiry and version
// checked, and the highest version this card has accepted kept on the card. Under the policy
// `offered` an answer that is not a manifest means none is offered; under `required` it stops
// the session's downloads. Update worker thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/message_catalog.h"
#include "net/transfer_result.h"
#include "update/signed_formats/catalog_blocks.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

enum class CatalogPolicy { Off, Offered, Required };

struct CatalogTrust {
    CatalogPolicy policy = CatalogPolicy::Offered;
    std::string publicKeyHex;  // the same key pair as a client's
};

// The build's settings (ZEM_CATALOG_POLICY, ZEM_UPDATE_PUBLIC_KEY) unless a test set others.
// Any thread.
CatalogTrust CurrentCatalogTrust();
// Tests: the trust of the sessions made from now on; nothing goes back to the build's.
void SetCatalogTrust(std::optional<CatalogTrust> trust);
std::optional<CatalogPolicy> ParseCatalogPolicy(std::string_view text);

enum class CatalogState {
    NoneOffered,  // nothing to check: the session goes on as without a manifest
    InForce,      // `manifest` holds; every card file is judged and checked by it
    Refused,      // no card file and no client may be downloaded; `refusal` says why
};

struct CatalogStanding {
    CatalogState state = CatalogState::NoneOffered;
    app::MessageId refusal = 0;
    std::optional<CatalogManifest> manifest;
    digest::Sha256Digest manifestSha256{};  // of the manifest's text, once in force
};

// What the manifest request's outcome means, at `now` (seconds since 1970, UTC) for a card
// that accepted `acceptedVersion` before.
CatalogStanding JudgeManifestAnswer(net::TransferResult result, std::string_view reply,
                                    const CatalogTrust& trust, std::int64_t now,
                                    std::uint64_t acceptedVersion);

// The request on `session` (which carried the login), the judgement at the PC's clock, and a
// newer accepted version written to the card. Under `off` nothing is asked.
CatalogStanding CheckCatalog(net::HttpSession& session, const CatalogTrust& trust);

// The appendix of the manifest in force (its text's SHA-256 given), asked for on `session`;
// nothing unless the service offers one signed with the trusted key for that very manifest.
std::optional<CatalogBlocks> FetchCatalogBlocks(net::HttpSession& session,
                                                const CatalogTrust& trust,
                                                const digest::Sha256Digest& manifestSha256);

// The highest manifest version this card accepted: 0 when the file is missing or unreadable.
std::uint64_t ReadAcceptedCatalogVersion();
// Replaces it in one step; false when it cannot be written (the card keeps the old one).
bool WriteAcceptedCatalogVersion(std::uint64_t version);

}  // namespace zem::update
