#include "update/card_files/judge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "digest/file_digest.h"
#include "update/list/create_folder_path.h"

namespace zem::update {
namespace {

bool SizeMatches(std::int64_t cardSize, const UpdateFileRecord& record) {
    return cardSize != -1 && cardSize == static_cast<std::int64_t>(record.size);
}

bool DigestEquals(const digest::Digest& digest, const std::uint8_t (&expected)[kDigestBytes]) {
    return std::memcmp(digest.data(), expected, kDigestBytes) == 0;
}

// The stored record the version-stamp test compares with: same name, same stamp.
const UpdateFileRecord* InstalledWithSameVersion(const UpdateFileRecord& record,
                                                 const VerDatIndex& verDat) {
    if (!verDat.IsOpen()) return nullptr;
    const UpdateFileRecord* installed = verDat.Find(NameOf(record));
    if (!installed) return nullptr;
    bool sameVersion = std::memcmp(installed->version, record.version, kVersionBytes) == 0;
    return sameVersion ? installed : nullptr;
}

}  // namespace

std::optional<digest::Digest> JudgeCardFile(const UpdateFileRecord& record,
                                            const VerDatIndex& verDat,
                                            const std::atomic<bool>* stop,
                                            const digest::Sha256Digest* signedDigest) {
    if (!IsUsableName(record)) return std::nullopt;
    const std::string name(NameOf(record));
    if (HasLinkedFolder(name)) return std::nullopt;
    const UpdateFileRecord* reference = &record;
    if (record.versionCheck != 0) {
        reference = InstalledWithSameVersion(record, verDat);
        if (!reference) return std::nullopt;
    }
    // Size and contents from one open: a file of another size is not read.
    if (signedDigest) {
        digest::Sha256Digest sha256{};
        if (!digest::Sha256FileOfSize(name, record.size, sha256, stop)) return std::nullopt;
        if (sha256 != *signedDigest) return std::nullopt;
        digest::Digest kept{};
        std::copy(std::begin(reference->digest), std::end(reference->digest), kept.begin());
        return kept;
    }
    digest::Digest digest{};
    if (!digest::HashFileOfSize(name, record.size, digest, stop)) return std::nullopt;
    if (!DigestEquals(digest, reference->digest)) return std::nullopt;
    return digest;
}

std::optional<std::size_t> FindUpdaterEntry(const std::vector<UpdateFileRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (NameOf(records[i]) == kUpdaterCopyName) return i;
    }
    return std::nullopt;
}

bool IsRunningProgramCurrent(const UpdateFileRecord& updaterEntry,
                             const digest::Sha256Digest* signedDigest) {
    if (!SizeMatches(digest::QueryFileSize(kClientName), updaterEntry)) return false;
    if (signedDigest) {
        digest::Sha256Digest sha256{};
        if (!digest::Sha256FileOfSize(kClientName, updaterEntry.size, sha256)) return true;
        return sha256 == *signedDigest;
    }
    digest::Digest digest{};
    if (!digest::HashFile(kClientName, digest)) return true;
    return DigestEquals(digest, updaterEntry.digest);
}

void KeepInstalledRecords(std::vector<UpdateFileRecord>& records, std::size_t updaterEntry,
                          const VerDatIndex& verDat) {
    if (!verDat.IsOpen()) return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == updaterEntry) continue;
        if (const UpdateFileRecord* installed = verDat.Find(NameOf(records[i]))) {
            records[i] = *installed;
        }
    }
}

std::string_view DisplayName(std::string_view name) {
    std::size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace zem::update
