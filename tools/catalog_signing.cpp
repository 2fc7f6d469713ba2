#include "tools/catalog_signing.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "digest/block_index.h"
#include "update/list/card_name_key.h"
#include "update/list/card_path_check.h"
#include "update/signed_formats/catalog_blocks.h"
#include "update/signed_formats/catalog_manifest_fields.h"

namespace zem::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kReadBytes = 1 << 20;

std::optional<digest::Sha256Digest> Sha256OfFile(const fs::path& path, std::uint64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> buffer(kReadBytes);
    digest::Sha256Hash hash;
    size = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !hash.Update(buffer.data(), got)) return std::nullopt;
        size += got;
    }
    if (in.bad()) return std::nullopt;
    return hash.Final();
}

// The card name the service lists a file under, or why it cannot be carried.
std::string CardName(const fs::path& relative, std::string& error) {
    std::string name;
    for (const fs::path& part : relative) {
        const std::u8string u8 = part.u8string();
        const std::string segment(u8.begin(), u8.end());
        if (segment.find('\\') != std::string::npos) {
            error = "a backslash in a file name would split it on the card";
            return {};
        }
        if (!name.empty()) name.push_back('\\');
        name += segment;
    }
    if (!update::IsManifestName(name)) {
        error = "the name is not UTF-8 of 1 to 247 bytes without control characters";
    }
    return name;
}

std::optional<std::uint64_t> ReadNumberFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void ReadClient(const fs::path& catalogDir, CatalogContents& contents) {
    const fs::path program = catalogDir / "client" / "zem.exe";
    if (!fs::is_regular_file(program)) return;
    auto version = ReadNumberFile(catalogDir / "client" / "version");
    std::uint64_t size = 0;
    auto digest = Sha256OfFile(program, size);
    if (!version || *version == 0 || *version > UINT32_MAX || !digest) {
        contents.error = "client/zem.exe needs a readable file and its version in client/version";
        return;
    }
    contents.client = update::ManifestClient{static_cast<std::uint32_t>(*version), *digest};
}

void AddCardFile(const fs::path& cardDir, const fs::path& path, CatalogContents& contents) {
    std::string error;
    std::string name = CardName(path.lexically_relative(cardDir), error);
    std::uint64_t size = 0;
    std::optional<digest::Sha256Digest> digest;
    if (error.empty()) digest = Sha256OfFile(path, size);
    if (error.empty() && !digest) error = "cannot be read";
    if (error.empty() && size > UINT32_MAX) error = "4 GiB or larger";
    if (!error.empty()) {
        contents.warnings.push_back("left out " + path.string() + ": " + error);
        return;
    }
    contents.files.push_back({std::move(name), static_cast<std::uint32_t>(size), *digest});
}

// A name the program refuses, or two names that one card folder cannot hold apart, would make
// a catalog that no card can take whole: refused here, not found out on the cards.
std::string CheckCardNames(const std::vector<update::ManifestFile>& files) {
    std::map<std::string, std::string_view> byKey;
    for (const update::ManifestFile& file : files) {
        if (!update::IsUsableCardPath(file.name)) {
            return "the program refuses the card name " + file.name;
        }
        const auto [at, added] = byKey.emplace(update::CardNameKey(file.name), file.name);
        if (!added) {
            return "one card cannot hold both " + std::string(at->second) + " and " + file.name +
                   " (letter case, trailing dots or spaces)";
        }
    }
    return {};
}

bool WriteReplacing(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

std::optional<std::string> ReadManifestText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(update::kMaxManifestBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The SHA-256 of the block index the service makes of the file; nothing when it cannot be read
// as `size` bytes.
std::optional<digest::Sha256Digest> IndexDigestOf(const fs::path& path, std::uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    digest::BlockIndexBuilder builder(size);
    std::vector<char> buffer(kReadBytes);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !builder.Update(buffer.data(), got)) return std::nullopt;
    }
    const std::optional<std::string> index = in.bad() ? std::nullopt : builder.Finish();
    if (!index) return std::nullopt;
    digest::Sha256Hash hash;
    hash.Update(index->data(), index->size());
    return hash.Final();
}

// The index digests of the card files that get an index, by card name.
std::optional<std::vector<update::IndexDigest>> IndexDigests(
    const fs::path& catalogDir, const std::vector<update::ManifestFile>& files) {
    std::vector<update::IndexDigest> indexes;
    for (const update::ManifestFile& file : files) {
        if (file.size < digest::kMinIndexedFileBytes) continue;
        fs::path path = catalogDir / "card";
        std::string_view name = file.name;
        for (std::size_t slash; (slash = name.find('\\')) != std::string_view::npos;) {
            path /= fs::path(std::u8string(name.begin(), name.begin() + slash));
            name.remove_prefix(slash + 1);
        }
        path /= fs::path(std::u8string(name.begin(), name.end()));
        auto sha = IndexDigestOf(path, file.size);
        if (!sha) return std::nullopt;
        indexes.push_back({file.name, *sha});
    }
    return indexes;
}

digest::Sha256Digest Sha256Of(std::string_view text) {
    digest::Sha256Hash hash;
    hash.Update(text.data(), text.size());
    return hash.Final().value_or(digest::Sha256Digest{});
}

// The appendix of the manifest `manifestText`, signed; nothing when a file cannot be read or
// the key cannot sign (`error` says which).
std::optional<std::string> SignedBlocks(const std::string& privateKeyPath,
                                        const fs::path& catalogDir,
                                        const update::CatalogManifest& manifest,
                                        std::string_view manifestText, std::string& error) {
    auto indexes = IndexDigests(catalogDir, manifest.files);
    if (!indexes) {
        error = "a card file cannot be read for its block index";
        return std::nullopt;
    }
    const std::optional<std::string> body =
        update::CatalogBlocksBody({Sha256Of(manifestText), std::move(*indexes)});
    update::self_update::Signature signature{};
    if (!body || SignWithKeyFile(privateKeyPath, update::CatalogBlocksSignedMessage(*body),
                                 signature) != SignResult::Signed) {
        error = "the block index digests cannot be signed";
        return std::nullopt;
    }
    return *body + update::ManifestSignatureLine(signature.data());
}

// Every way the appendix disagrees with the manifest `manifestText` and the folder.
void VerifyBlocks(const std::string& publicKeyHex, const fs::path& catalogDir,
                  std::string_view manifestText, const CatalogContents& contents,
                  std::vector<std::string>& problems) {
    const fs::path path = catalogDir / kBlocksFileName;
    const std::optional<std::string> text = ReadManifestText(path);
    const std::optional<update::CatalogBlocks> blocks =
        text ? update::ReadCatalogBlocks(*text, publicKeyHex, Sha256Of(manifestText))
             : std::nullopt;
    if (!blocks) {
        problems.push_back(path.string() +
                           ": missing, not signed with this key or not of this manifest");
        return;
    }
    auto indexes = IndexDigests(catalogDir, contents.files);
    if (!indexes) return;  // the file that cannot be read is reported already
    for (const update::IndexDigest& index : *indexes) {
        const digest::Sha256Digest* signedSha = blocks->Find(index.name);
        if (!signedSha || *signedSha != index.sha256) {
            problems.push_back("block index not as signed: " + index.name);
        }
    }
    if (blocks->indexes.size() != indexes->size()) {
        problems.push_back(path.string() + ": holds indexes of files that get none");
    }
}

}  // namespace

std::optional<std::string> SignManifest(const std::string& privateKeyPath,
                                        const update::CatalogManifest& manifest,
                                        ManifestSignResult* why) {
    ManifestSignResult ignored;
    ManifestSignResult& result = why ? *why : ignored;
    std::optional<std::string> body = update::ManifestBody(manifest);
    if (!body) {
        result = ManifestSignResult::FormatLimits;
        return std::nullopt;
    }
    update::self_update::Signature signature{};
    switch (SignWithKeyFile(privateKeyPath, update::ManifestSignedMessage(*body), signature)) {
        case SignResult::Signed:
            break;
        case SignResult::KeyUnreadable:
            result = ManifestSignResult::KeyUnreadable;
            return std::nullopt;
        default:
            result = ManifestSignResult::KeyInvalid;
            return std::nullopt;
    }
    result = ManifestSignResult::Signed;
    return *body + update::ManifestSignatureLine(signature.data());
}

CatalogContents ReadCatalogContents(const fs::path& catalogDir) {
    CatalogContents contents;
    const fs::path cardDir = catalogDir / "card";
    std::error_code ec;
    fs::recursive_directory_iterator it(cardDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) AddCardFile(cardDir, it->path(), contents);
    }
    if (ec) {
        contents.error = "cannot read " + cardDir.string() + ": " + ec.message();
        return contents;
    }
    if (contents.files.size() > update::kMaxManifestFiles) {
        contents.error = "more than 65535 card files";
        return contents;
    }
    std::sort(contents.files.begin(), contents.files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    contents.error = CheckCardNames(contents.files);
    if (!contents.error.empty()) return contents;
    ReadClient(catalogDir, contents);
    return contents;
}

CatalogSigning SignCatalog(const std::string& privateKeyPath, const fs::path& catalogDir,
                           std::uint64_t version, std::int64_t expiresDays, std::int64_t now) {
    CatalogSigning signing;
    CatalogContents contents = ReadCatalogContents(catalogDir);
    signing.warnings = contents.warnings;
    if (!contents.error.empty()) {
        signing.error = contents.error;
        return signing;
    }
    const fs::path path = catalogDir / kManifestFileName;
    if (auto old = ReadManifestText(path)) {
        // The old one is read without its signature: only its version matters here.
        const std::string_view text = *old;
        const std::size_t at = text.find("\ncatalog-version ");
        std::uint64_t oldVersion = 0;
        if (at != std::string_view::npos) {
            const std::string_view rest = text.substr(at + 17, 20);
            std::from_chars(rest.data(), rest.data() + rest.size(), oldVersion);
        }
        if (version <= oldVersion) {
            signing.error = "the catalog version must grow: " + path.string() + " has version " +
                            std::to_string(oldVersion);
            return signing;
        }
    }
    update::CatalogManifest manifest;
    manifest.catalogVersion = version;
    manifest.created = now;
    manifest.expires = now + expiresDays * kSecondsPerDay;
    manifest.client = contents.client;
    manifest.files = std::move(contents.files);
    signing.files = manifest.files.size();
    ManifestSignResult why = ManifestSignResult::Signed;
    std::optional<std::string> text = SignManifest(privateKeyPath, manifest, &why);
    if (!text) {
        signing.error = why == ManifestSignResult::FormatLimits ? "a value is outside the format"
                        : why == ManifestSignResult::KeyUnreadable
                            ? "the private key file cannot be read"
                            : "the private key is not an unencrypted Ed25519 key in PEM form";
        return signing;
    }
    std::optional<std::string> blocks =
        SignedBlocks(privateKeyPath, catalogDir, manifest, *text, signing.error);
    if (!blocks) return signing;
    const fs::path blocksPath = catalogDir / kBlocksFileName;
    if (!WriteReplacing(path, *text)) {
        signing.error = "cannot write " + path.string();
    } else if (!WriteReplacing(blocksPath, *blocks)) {
        signing.error = "cannot write " + blocksPath.string();
    }
    return signing;
}

std::vector<std::string> VerifyCatalog(const std::string& publicKeyHex, const fs::path& catalogDir,
                                       std::int64_t now) {
    const fs::path path = catalogDir / kManifestFileName;
    auto text = ReadManifestText(path);
    if (!text) return {"cannot read " + path.string()};
    update::ManifestReading reading = update::ReadManifest(*text, publicKeyHex);
    if (!reading.manifest) {
        static const std::map<update::ManifestFault, std::string> kWhy = {
            {update::ManifestFault::NotAManifest, "not a catalog manifest"},
            {update::ManifestFault::TooLarge, "larger than a manifest may be"},
            {update::ManifestFault::Malformed, "malformed: "},
            {update::ManifestFault::BadSignature, "the signature does not verify with this key"},
            {update::ManifestFault::BadKey, "the public key is not 64 hex digits of a valid key"},
        };
        return {path.string() + ": " + kWhy.at(reading.fault) + reading.detail};
    }
    const update::CatalogManifest& manifest = *reading.manifest;
    std::vector<std::string> problems;
    if (now >= manifest.expires) {
        problems.push_back("the manifest expired at " +
                           update::FormatManifestTime(manifest.expires));
    }
    CatalogContents contents = ReadCatalogContents(catalogDir);
    if (!contents.error.empty()) problems.push_back(contents.error);
    for (const update::ManifestFile& file : contents.files) {
        const update::ManifestFile* listed = manifest.Find(file.name);
        if (!listed) {
            problems.push_back("not in the manifest: " + file.name);
        } else if (listed->size != file.size || listed->sha256 != file.sha256) {
            problems.push_back("changed since it was signed: " + file.name);
        }
    }
    std::set<std::string_view> present;
    for (const update::ManifestFile& file : contents.files) present.insert(file.name);
    for (const update::ManifestFile& listed : manifest.files) {
        if (!present.contains(listed.name))
            problems.push_back("missing from card/: " + listed.name);
    }
    const bool sameClient =
        contents.client.has_value() == manifest.client.has_value() &&
        (!contents.client || (contents.client->version == manifest.client->version &&
                              contents.client->sha256 == manifest.client->sha256));
    if (!sameClient) problems.push_back("client/ does not match the manifest's client");
    VerifyBlocks(publicKeyHex, catalogDir, *text, contents, problems);
    return problems;
}

}  // namespace zem::tools
