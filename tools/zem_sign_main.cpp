// zem-sign: makes signing keys, signs a client, checks a signed client, signs a catalog
// manifest and checks a catalog folder against it.
// Exit status: 0 done (verify: authentic), 1 failed (verify: not authentic), 2 wrong usage.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/catalog_signing.h"
#include "tools/client_signing.h"
#include "tools/signing_keys.h"
#include "update/signed_formats/client_signature.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void PrintUsage(std::ostream& out) {
    out << "usage:\n"
           "  zem-sign keygen PRIVATE.pem PUBLIC.hex        make a new key pair\n"
           "  zem-sign sign PRIVATE.pem FILE [--version N]  sign FILE, replacing an older "
           "signature\n"
           "                                                (version "
        << zem::update::self_update::kClientVersionNumber
        << " unless given)\n"
           "  zem-sign verify PUBLIC.hex FILE               exit 0 only when FILE is authentic\n"
           "  zem-sign catalog PRIVATE.pem CATALOG_DIR --version N --expires DAYS\n"
           "                                                write CATALOG_DIR/manifest.txt\n"
           "  zem-sign catalog-verify PUBLIC.hex CATALOG_DIR exit 0 only when the folder "
           "matches it\n";
}

int Usage(const std::string& problem) {
    std::cerr << "zem-sign: " << problem << "\n";
    PrintUsage(std::cerr);
    return kUsage;
}

std::optional<std::uint32_t> ParseVersion(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value == 0) return std::nullopt;
    return value;
}

// The key file's text without surrounding white space; nothing when it cannot be read.
std::optional<std::string> ReadKeyText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

int Keygen(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("keygen takes PRIVATE.pem and PUBLIC.hex");
    auto result = zem::tools::GenerateKeyPair(args[0], args[1]);
    if (result != zem::tools::KeygenResult::Written) {
        std::cerr << "zem-sign: " << args[0] << ", " << args[1] << ": "
                  << zem::tools::Describe(result) << "\n";
        return kFailed;
    }
    std::cout << "private key " << args[0] << " (keep it secret), public key " << args[1] << "\n";
    return kDone;
}

int Sign(const std::vector<std::string>& args) {
    std::uint32_t version = zem::update::self_update::kClientVersionNumber;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--version") {
            paths.push_back(args[i]);
            continue;
        }
        if (i + 1 == args.size()) return Usage("--version needs a number");
        auto parsed = ParseVersion(args[++i]);
        if (!parsed) return Usage("the version must be a whole number from 1 to 4294967295");
        version = *parsed;
    }
    if (paths.size() != 2) return Usage("sign takes PRIVATE.pem and FILE");
    auto result = zem::tools::SignClient(paths[0], paths[1], version);
    if (result != zem::tools::SignResult::Signed) {
        bool keyProblem = result == zem::tools::SignResult::KeyUnreadable ||
                          result == zem::tools::SignResult::KeyInvalid;
        std::cerr << "zem-sign: " << (keyProblem ? paths[0] : paths[1]) << ": "
                  << zem::tools::Describe(result) << "\n";
        return kFailed;
    }
    std::cout << paths[1] << ": signed as version " << version << "\n";
    return kDone;
}

int Verify(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("verify takes PUBLIC.hex and FILE");
    auto key = ReadKeyText(args[0]);
    if (!key) {
        std::cerr << "zem-sign: " << args[0] << ": the public key file cannot be read\n";
        return kFailed;
    }
    // The tool checks authorship only; the program adds its own version as the minimum.
    std::uint32_t version = 0;
    auto result = zem::update::self_update::VerifyClient(args[1], *key, 0, &version);
    if (result != zem::update::self_update::VerifyResult::Authentic) {
        std::cerr << "zem-sign: " << args[1]
                  << ": not authentic: " << zem::update::self_update::Describe(result) << "\n";
        return kFailed;
    }
    std::cout << args[1] << ": authentic, signed version " << version << "\n";
    return kDone;
}

std::int64_t SecondsNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::uint64_t> ParseCount(const std::string& text, std::uint64_t max) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value == 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

int Catalog(const std::vector<std::string>& args) {
    std::optional<std::uint64_t> version, days;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool isVersion = args[i] == "--version", isExpires = args[i] == "--expires";
        if (!isVersion && !isExpires) {
            paths.push_back(args[i]);
            continue;
        }
        if (i + 1 == args.size()) return Usage(args[i] + " needs a number");
        const std::string& value = args[++i];
        if (isVersion) {
            version = ParseCount(value, (std::uint64_t{1} << 63) - 1);
            if (!version) return Usage("--version must be a whole number from 1 to 2^63-1");
        } else {
            days = ParseCount(value, 36500);
            if (!days) return Usage("--expires must be a number of days from 1 to 36500");
        }
    }
    if (paths.size() != 2 || !version || !days) {
        return Usage("catalog takes PRIVATE.pem, CATALOG_DIR, --version N and --expires DAYS");
    }
    auto signing = zem::tools::SignCatalog(paths[0], paths[1], *version,
                                           static_cast<std::int64_t>(*days), SecondsNow());
    for (const std::string& warning : signing.warnings)
        std::cerr << "zem-sign: " << warning << "\n";
    if (!signing.error.empty()) {
        std::cerr << "zem-sign: " << paths[1] << ": " << signing.error << "\n";
        return kFailed;
    }
    std::cout << paths[1] << "/" << zem::tools::kManifestFileName << ": catalog version "
              << *version << ", " << signing.files << " files, expires in " << *days << " days\n";
    return kDone;
}

int CatalogVerify(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("catalog-verify takes PUBLIC.hex and CATALOG_DIR");
    auto key = ReadKeyText(args[0]);
    if (!key) {
        std::cerr << "zem-sign: " << args[0] << ": the public key file cannot be read\n";
        return kFailed;
    }
    const std::vector<std::string> problems =
        zem::tools::VerifyCatalog(*key, args[1], SecondsNow());
    for (const std::string& problem : problems) std::cerr << "zem-sign: " << problem << "\n";
    if (!problems.empty()) return kFailed;
    std::cout << args[1] << ": matches its signed manifest\n";
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "keygen") return Keygen(args);
    if (command == "sign") return Sign(args);
    if (command == "verify") return Verify(args);
    if (command == "catalog") return Catalog(args);
    if (command == "catalog-verify") return CatalogVerify(args);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(std::cout);
        return kDone;
    }
    return Usage("unknown command \"" + command + "\"");
}
