// Reading a manifest: every line in its place and within its limits, then the signature.
#include "update/signed_formats/catalog_manifest.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "update/signed_formats/catalog_manifest_fields.h"
#include "update/signed_formats/client_signature.h"
#include "update/signed_formats/signature_check.h"

namespace zem::update {
namespace {

// Takes one line at a time, LF-ended, and says which one failed.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // The next line without its LF; nothing at the end or when the last line has no LF.
    std::optional<std::string_view> Next() {
        const std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text_.substr(at_, end - at_);
        lineStart_ = at_;
        at_ = end + 1;
        ++number_;
        return line;
    }
    // Takes "<key> <rest>" and gives the rest.
    std::optional<std::string_view> Field(std::string_view key) {
        auto line = Next();
        if (!line || !line->starts_with(key) || line->size() <= key.size() ||
            (*line)[key.size()] != ' ') {
            return std::nullopt;
        }
        return line->substr(key.size() + 1);
    }
    std::size_t LineStart() const { return lineStart_; }
    std::size_t Offset() const { return at_; }
    std::size_t Number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t number_ = 0;
};

// Splits "a b rest" into its first `n` words and the rest; single spaces only.
bool SplitWords(std::string_view text, std::span<std::string_view> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        const std::size_t space = last ? std::string_view::npos : text.find(' ');
        if (!last && space == std::string_view::npos) return false;
        words[i] = text.substr(0, space);
        if (words[i].empty()) return false;
        if (!last) text.remove_prefix(space + 1);
    }
    return true;
}

bool ParseFile(std::string_view rest, ManifestFile& file) {
    std::array<std::string_view, 3> words;
    if (!SplitWords(rest, words)) return false;
    auto size = ParseDecimal(words[0], UINT32_MAX);
    if (!size || !ParseLowerHex(words[1], file.sha256.data(), file.sha256.size()) ||
        !IsManifestName(words[2])) {
        return false;
    }
    file.size = static_cast<std::uint32_t>(*size);
    file.name = std::string(words[2]);
    return true;
}

bool ParseClient(std::string_view rest, ManifestClient& client) {
    std::array<std::string_view, 2> words;
    if (!SplitWords(rest, words)) return false;
    auto version = ParseDecimal(words[0], UINT32_MAX);
    if (!version || *version == 0) return false;
    client.version = static_cast<std::uint32_t>(*version);
    return ParseLowerHex(words[1], client.sha256.data(), client.sha256.size());
}

struct Parse {
    CatalogManifest manifest;
    std::size_t bodyBytes = 0;
    std::array<unsigned char, kManifestSignatureBytes> signature{};
    std::string error;  // empty when the text is well formed
};

bool Fail(Parse& parse, const LineReader& lines, std::string_view what) {
    parse.error = "line " + std::to_string(lines.Number()) + ": " + std::string(what);
    return false;
}

bool ParseHeader(LineReader& lines, Parse& parse) {
    CatalogManifest& m = parse.manifest;
    lines.Next();  // the magic, already compared
    auto version = lines.Field("catalog-version");
    auto parsed = version ? ParseDecimal(*version, kMaxCatalogVersion) : std::nullopt;
    if (!parsed || *parsed == 0) return Fail(parse, lines, "expected catalog-version N");
    m.catalogVersion = *parsed;
    auto created = lines.Field("created");
    auto createdTime = created ? ParseManifestTime(*created) : std::nullopt;
    if (!createdTime) return Fail(parse, lines, "expected created YYYY-MM-DDTHH:MM:SSZ");
    m.created = *createdTime;
    auto expires = lines.Field("expires");
    auto expiresTime = expires ? ParseManifestTime(*expires) : std::nullopt;
    if (!expiresTime || *expiresTime <= m.created) {
        return Fail(parse, lines, "expected expires YYYY-MM-DDTHH:MM:SSZ after created");
    }
    m.expires = *expiresTime;
    return true;
}

bool ParseFiles(LineReader& lines, Parse& parse, std::string_view rest) {
    auto count = ParseDecimal(rest, kMaxManifestFiles);
    if (!count) return Fail(parse, lines, "expected files N, N at most 65535");
    parse.manifest.files.reserve(static_cast<std::size_t>(*count));
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto line = lines.Field("file");
        ManifestFile file;
        if (!line || !ParseFile(*line, file)) {
            return Fail(parse, lines, "expected file SIZE SHA-256 NAME");
        }
        if (!parse.manifest.files.empty() && !(parse.manifest.files.back().name < file.name)) {
            return Fail(parse, lines, "names must be sorted, each once");
        }
        parse.manifest.files.push_back(std::move(file));
    }
    return true;
}

bool ParseText(std::string_view text, Parse& parse) {
    LineReader lines(text);
    if (!ParseHeader(lines, parse)) return false;
    auto line = lines.Next();
    if (line && line->starts_with("client ")) {
        ManifestClient client;
        if (!ParseClient(line->substr(7), client)) {
            return Fail(parse, lines, "expected client VERSION SHA-256");
        }
        parse.manifest.client = client;
        line = lines.Next();
    }
    if (!line || !line->starts_with("files ")) return Fail(parse, lines, "expected files N");
    if (!ParseFiles(lines, parse, line->substr(6))) return false;
    auto signature = lines.Field("signature");
    parse.bodyBytes = lines.LineStart();
    if (!signature || !ParseLowerHex(*signature, parse.signature.data(), kManifestSignatureBytes)) {
        return Fail(parse, lines, "expected signature and 128 hex digits");
    }
    if (lines.Offset() != text.size()) return Fail(parse, lines, "text after the signature");
    return true;
}

}  // namespace

const ManifestFile* CatalogManifest::Find(std::string_view name) const {
    auto at = std::lower_bound(files.begin(), files.end(), name,
                               [](const ManifestFile& file, std::string_view n) {
                                   return std::string_view(file.name) < n;
                               });
    return at != files.end() && at->name == name ? &*at : nullptr;
}

ManifestReading ReadManifest(std::string_view text, std::string_view publicKeyHex) {
    ManifestReading reading;
    if (!text.starts_with(kManifestMagic)) return reading;
    if (text.size() > kMaxManifestBytes) {
        reading.fault = ManifestFault::TooLarge;
        return reading;
    }
    Parse parse;
    if (!ParseText(text, parse)) {
        reading.fault = ManifestFault::Malformed;
        reading.detail = std::move(parse.error);
        return reading;
    }
    const std::optional<self_update::Ed25519PublicKey> key =
        self_update::ParsePublicKey(publicKeyHex);
    if (!key) {
        reading.fault = ManifestFault::BadKey;
        return reading;
    }
    const std::string message = ManifestSignedMessage(text.substr(0, parse.bodyBytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (!self_update::VerifyEd25519(*key, std::span(bytes, message.size()), parse.signature)) {
        reading.fault = ManifestFault::BadSignature;
        return reading;
    }
    reading.fault = ManifestFault::None;
    reading.manifest = std::move(parse.manifest);
    return reading;
}

}  // namespace zem::update
