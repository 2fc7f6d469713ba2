#include "update/catalog/catalog_check.h"

#include <chrono>
#include <mutex>

#include "app/messages.h"
#include "app/run_notes.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "update/list/file_list.h"
#include "update/list/program_files.h"
#include "update/signed_formats/catalog_manifest_fields.h"
#include "zem_build_settings.h"

namespace zem::update {
namespace {

std::mutex g_trustMutex;
std::optional<CatalogTrust> g_trust;

CatalogStanding Refused(app::MessageId refusal) {
    CatalogStanding standing;
    standing.state = CatalogState::Refused;
    standing.refusal = refusal;
    return standing;
}

std::int64_t SecondsNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The file holds the number and a line feed; anything else counts as never accepted.
constexpr std::size_t kVersionFileBytes = 32;

digest::Sha256Digest Sha256Of(std::string_view text) {
    digest::Sha256Hash hash;
    hash.Update(text.data(), text.size());
    return hash.Final().value_or(digest::Sha256Digest{});
}

std::string PolicyName(CatalogPolicy policy) {
    switch (policy) {
        case CatalogPolicy::Off:
            return "off";
        case CatalogPolicy::Offered:
            return "offered";
        case CatalogPolicy::Required:
            break;
    }
    return "required";
}

// The check's result for the run log; a refusal's reason is in the status text already.
CatalogStanding Noted(CatalogStanding standing, CatalogPolicy policy) {
    std::string line = "catalog check: ";
    if (standing.state == CatalogState::InForce) {
        line += "manifest accepted, version " + std::to_string(standing.manifest->catalogVersion);
    } else if (standing.state == CatalogState::Refused) {
        line += "refused";
    } else {
        line += policy == CatalogPolicy::Off ? "not made" : "no manifest offered";
    }
    app::NoteRun(line + " (policy " + PolicyName(policy) + ")");
    return standing;
}

}  // namespace

std::optional<CatalogBlocks> FetchCatalogBlocks(net::HttpSession& session,
                                                const CatalogTrust& trust,
                                                const digest::Sha256Digest& manifestSha256) {
    session.ClearReply();
    session.ClearParams();
    session.SetUrl(net::ServiceUrl(net::kManifestPath) + "?part=blocks");
    session.SetReplyLimit(static_cast<std::int64_t>(kMaxManifestBytes));
    const net::TransferResult result = session.Perform();
    app::NoteRequest("manifest.php?part=blocks", session, result);
    if (result != net::kTransferOk || session.ResponseCode() != 200) return std::nullopt;
    std::optional<CatalogBlocks> blocks =
        ReadCatalogBlocks(session.Reply(), trust.publicKeyHex, manifestSha256);
    session.ClearReply();
    return blocks;
}

std::optional<CatalogPolicy> ParseCatalogPolicy(std::string_view text) {
    if (text == "off") return CatalogPolicy::Off;
    if (text == "offered") return CatalogPolicy::Offered;
    if (text == "required") return CatalogPolicy::Required;
    return std::nullopt;
}

CatalogTrust CurrentCatalogTrust() {
    std::lock_guard lock(g_trustMutex);
    if (g_trust) return *g_trust;
    // CMake admits only the three names.
    return CatalogTrust{ParseCatalogPolicy(ZEM_CATALOG_POLICY).value_or(CatalogPolicy::Required),
                        ZEM_UPDATE_PUBLIC_KEY};
}

void SetCatalogTrust(std::optional<CatalogTrust> trust) {
    std::lock_guard lock(g_trustMutex);
    g_trust = std::move(trust);
}

CatalogStanding JudgeManifestAnswer(net::TransferResult result, std::string_view reply,
                                    const CatalogTrust& trust, std::int64_t now,
                                    std::uint64_t acceptedVersion) {
    const bool offered = result == net::kTransferOk && reply.starts_with(kManifestMagic);
    if (!offered) {
        if (trust.policy == CatalogPolicy::Required) return Refused(app::msg::kCatalogMissing);
        return CatalogStanding{};
    }
    ManifestReading reading = ReadManifest(reply, trust.publicKeyHex);
    if (!reading.manifest) return Refused(app::msg::kCatalogNotAuthentic);
    if (now >= reading.manifest->expires) return Refused(app::msg::kCatalogExpired);
    if (reading.manifest->catalogVersion < acceptedVersion) {
        return Refused(app::msg::kCatalogOlder);
    }
    CatalogStanding standing;
    standing.state = CatalogState::InForce;
    standing.manifest = std::move(reading.manifest);
    return standing;
}

CatalogStanding CheckCatalog(net::HttpSession& session, const CatalogTrust& trust) {
    if (trust.policy == CatalogPolicy::Off) return Noted(CatalogStanding{}, trust.policy);
    session.ClearReply();
    session.ClearParams();
    session.SetUrl(net::ServiceUrl(net::kManifestPath));
    session.SetReplyLimit(static_cast<std::int64_t>(kMaxManifestBytes));
    const net::TransferResult result = session.Perform();
    app::NoteRequest("manifest.php", session, result);
    const std::uint64_t accepted = ReadAcceptedCatalogVersion();
    CatalogStanding standing =
        JudgeManifestAnswer(result, session.Reply(), trust, SecondsNow(), accepted);
    if (standing.state == CatalogState::InForce)
        standing.manifestSha256 = Sha256Of(session.Reply());
    session.ClearReply();
    // The later requests of the session (the log upload) keep the login's bound.
    session.SetReplyLimit(static_cast<std::int64_t>(kFileListMaximumBytes));
    if (standing.state == CatalogState::InForce && standing.manifest->catalogVersion > accepted) {
        WriteAcceptedCatalogVersion(standing.manifest->catalogVersion);
    }
    return Noted(std::move(standing), trust.policy);
}

std::uint64_t ReadAcceptedCatalogVersion() {
    auto file = platform::File::Open(kCatalogVersionPath, platform::File::Mode::Read);
    if (!file) return 0;
    char text[kVersionFileBytes + 1] = {};
    const std::int64_t n = file->Read(text, kVersionFileBytes + 1);
    if (n < 2 || n > static_cast<std::int64_t>(kVersionFileBytes) || text[n - 1] != '\n') return 0;
    return ParseDecimal(std::string_view(text, static_cast<std::size_t>(n - 1)), kMaxCatalogVersion)
        .value_or(0);
}

bool WriteAcceptedCatalogVersion(std::uint64_t version) {
    const std::string text = std::to_string(version) + "\n";
    // A leftover, or a link planted at the name, is removed rather than written through.
    platform::DeleteFileAt(kCatalogVersionTemporaryName);
    auto file = platform::File::Open(kCatalogVersionTemporaryName, platform::File::Mode::CreateNew);
    if (!file) return false;
    bool written = file->Write(text.data(), text.size()) && file->Flush();
    written = file->Close() && written;
    if (written && platform::RenameReplace(kCatalogVersionTemporaryName, kCatalogVersionPath)) {
        return true;
    }
    platform::DeleteFileAt(kCatalogVersionTemporaryName);
    return false;
}

}  // namespace zem::update
