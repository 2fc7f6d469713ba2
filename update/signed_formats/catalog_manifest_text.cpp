// The manifest's values as text: times, digests, numbers, and the writer of a whole body.
#include <algorithm>
#include <array>
#include <charconv>

#include "digest/file_digest.h"
#include "text/utf8.h"
#include "update/signed_formats/catalog_manifest.h"
#include "update/signed_formats/catalog_manifest_fields.h"

namespace zem::update {
namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2), month, day};
}

bool TwoDigits(std::string_view text, std::size_t at, unsigned& out) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    out = static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
    return true;
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

void AppendDigits(std::string& out, std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

std::string FormatManifestTime(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const Civil date = CivilFromDays(days);
    std::string text;
    AppendDigits(text, date.year, 4);
    text += '-';
    AppendDigits(text, date.month, 2);
    text += '-';
    AppendDigits(text, date.day, 2);
    text += 'T';
    AppendDigits(text, rest / 3600, 2);
    text += ':';
    AppendDigits(text, rest / 60 % 60, 2);
    text += ':';
    AppendDigits(text, rest % 60, 2);
    text += 'Z';
    return text;
}

std::optional<std::int64_t> ParseManifestTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ, years 1970 to 9999.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    unsigned century = 0, yy = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!TwoDigits(text, 0, century) || !TwoDigits(text, 2, yy) || !TwoDigits(text, 5, month) ||
        !TwoDigits(text, 8, day) || !TwoDigits(text, 11, hour) || !TwoDigits(text, 14, minute) ||
        !TwoDigits(text, 17, second)) {
        return std::nullopt;
    }
    const std::int64_t year = century * 100 + yy;
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string Sha256Hex(const digest::Sha256Digest& digest) {
    return digest::DigestToHex(digest);
}

bool ParseLowerHex(std::string_view text, unsigned char* out, std::size_t bytes) {
    if (text.size() != 2 * bytes) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0) return false;
        if (i % 2 == 0) {
            out[i / 2] = static_cast<unsigned char>(value << 4);
        } else {
            out[i / 2] = static_cast<unsigned char>(out[i / 2] | value);
        }
    }
    return true;
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t max) {
    // One spelling per number: no sign, no leading zero, at most 20 digits.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

bool IsManifestName(std::string_view name) {
    if (name.empty() || name.size() > kMaxManifestNameBytes || !text::IsValidUtf8(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::optional<std::string> ManifestBody(CatalogManifest manifest) {
    std::sort(manifest.files.begin(), manifest.files.end(),
              [](const ManifestFile& a, const ManifestFile& b) { return a.name < b.name; });
    if (manifest.files.size() > kMaxManifestFiles || manifest.catalogVersion == 0 ||
        manifest.catalogVersion > kMaxCatalogVersion || manifest.created < 0 ||
        manifest.expires <= manifest.created || manifest.expires > kLatestManifestTime) {
        return std::nullopt;
    }
    std::string body(kManifestMagic);
    body += "catalog-version " + std::to_string(manifest.catalogVersion) + "\n";
    body += "created " + FormatManifestTime(manifest.created) + "\n";
    body += "expires " + FormatManifestTime(manifest.expires) + "\n";
    if (manifest.client) {
        body += "client " + std::to_string(manifest.client->version) + " " +
                Sha256Hex(manifest.client->sha256) + "\n";
    }
    body += "files " + std::to_string(manifest.files.size()) + "\n";
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& file = manifest.files[i];
        if (!IsManifestName(file.name)) return std::nullopt;
        if (i > 0 && manifest.files[i - 1].name == file.name) return std::nullopt;
        body += "file " + std::to_string(file.size) + " " + Sha256Hex(file.sha256) + " " +
                file.name + "\n";
    }
    if (body.size() + kSignatureLineBytes > kMaxManifestBytes) return std::nullopt;
    return body;
}

std::string ManifestSignedMessage(std::string_view body) {
    std::string message(kManifestContext);
    message.push_back('\0');
    message += body;
    return message;
}

std::string ManifestSignatureLine(const unsigned char* signature) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(signature);
    return "signature " + digest::DigestToHex({bytes, kManifestSignatureBytes}) + "\n";
}

}  // namespace zem::update
