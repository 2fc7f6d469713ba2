#include "service/catalog/catalog.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "service/catalog/block_index_file.h"
#include "service/catalog/card_names.h"
#include "service/catalog/file_digest.h"
#include "service/catalog/site_content.h"
#include "service/catalog/version_table.h"
#include "service/common/small_file.h"
#include "service/common/text_codec.h"

namespace zem::service {

namespace fs = std::filesystem;

namespace {

// A catalog without a manifest keeps the key it had before manifests existed.
std::string CatalogKey(const std::string& list, const std::string& manifest) {
    std::string keyed = list;
    if (!manifest.empty()) {
        keyed.push_back('\0');
        keyed += manifest;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(keyed.data(), keyed.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    return EncodeHex(digest, length);
}

// The manifest is the vendor's and is checked by the program; here only its size is bounded.
constexpr std::uint64_t kMaxManifestBytes = 24u << 20;

bool ReadManifest(const fs::path& dir, Catalog& catalog, CatalogLoad& load) {
    const fs::path path = dir / "manifest.txt";
    if (!fs::exists(path)) return true;
    auto text = ReadSmallFile(path, kMaxManifestBytes);
    if (!text) {
        load.error = "cannot read " + path.string() + " (at most 24 MiB)";
        return false;
    }
    catalog.manifest = std::move(*text);
    const fs::path blocks = dir / "manifest-blocks.txt";
    if (!fs::exists(blocks)) return true;
    auto appendix = ReadSmallFile(blocks, kMaxManifestBytes);
    if (!appendix) {
        load.error = "cannot read " + blocks.string() + " (at most 24 MiB)";
        return false;
    }
    catalog.manifestBlocks = std::move(*appendix);
    return true;
}

// The card name of a file below card/, or an error text when it cannot be listed.
std::string CardName(const fs::path& relative, std::string& error) {
    std::string name;
    for (const fs::path& part : relative) {
        const std::string& segment = part.native();
        if (segment.find('\\') != std::string::npos) {
            error = "a backslash in a file name would split it on the card";
            return {};
        }
        if (!name.empty()) name.push_back('\\');
        name += segment;
    }
    if (!IsValidUtf8(name))
        error = "the name is not UTF-8";
    else if (!IsEncodableName(name))
        error = "the name does not fit the list's 248 bytes";
    return name;
}

struct ScanState {
    const fs::path& cardDir;
    fs::path indexDir;
    std::map<std::string, const CatalogFile*> previous;
    CatalogLoad& load;
    std::vector<CatalogFile> files;
};

std::set<std::string> KeptIndexNames(const Catalog& catalog) {
    std::set<std::string> names;
    for (const CatalogFile& file : catalog.files) {
        if (file.blockIndex) names.insert(KeptIndexName(file.entry.digest, file.stamp.size));
    }
    return names;
}

bool IndexFile(CatalogFile& file, ScanState& state) {
    if (file.stamp.size < kMinIndexedFileBytes) return true;
    std::string warning;
    file.blockIndex =
        KeptBlockIndex(state.indexDir, file.path, file.entry.digest, file.stamp.size, warning);
    if (!warning.empty()) state.load.warnings.push_back(warning);
    if (file.blockIndex) return true;
    state.load.error = "cannot read " + file.path.string();
    return false;
}

bool AddCardFile(const fs::path& path, ScanState& state) {
    std::string error;
    std::string name = CardName(path.lexically_relative(state.cardDir), error);
    auto stamp = StampOf(path);
    if (error.empty() && !stamp) error = "cannot be read";
    if (error.empty() && stamp->size > UINT32_MAX) error = "4 GiB or larger";
    if (!error.empty()) {
        state.load.warnings.push_back("left out " + path.string() + ": " + error);
        return true;
    }
    CatalogFile file;
    file.entry.name = std::move(name);
    file.entry.size = static_cast<std::uint32_t>(stamp->size);
    file.path = path;
    file.stamp = *stamp;
    auto known = state.previous.find(file.entry.name);
    if (known != state.previous.end() && known->second->path == path &&
        known->second->stamp == file.stamp) {
        file.entry.digest = known->second->entry.digest;
        file.blockIndex = known->second->blockIndex;
    } else {
        auto digest = DigestFile(path);
        if (!digest) {
            state.load.error = "cannot read " + path.string();
            return false;
        }
        file.entry.digest = *digest;
        if (!IndexFile(file, state)) return false;
    }
    state.files.push_back(std::move(file));
    return true;
}

bool ScanCard(const fs::path& cardDir, const Catalog* previous, CatalogLoad& load,
              std::vector<CatalogFile>& files) {
    ScanState state{cardDir, cardDir.parent_path() / "blocks", {}, load, {}};
    if (previous) {
        for (const CatalogFile& file : previous->files) state.previous[file.entry.name] = &file;
    }
    std::error_code ec;
    fs::recursive_directory_iterator it(cardDir, ec), end;
    if (ec) {
        load.error = "cannot read " + cardDir.string() + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && !AddCardFile(it->path(), state)) return false;
    }
    if (ec) {
        load.error = "cannot read " + cardDir.string() + ": " + ec.message();
        return false;
    }
    std::sort(
        state.files.begin(), state.files.end(),
        [](const CatalogFile& a, const CatalogFile& b) { return a.entry.name < b.entry.name; });
    files = std::move(state.files);
    return true;
}

// A name the program refuses, or two names one card folder cannot hold apart, would make a
// catalog that no card can take whole. `files` are sorted by name.
bool CheckCardNames(const std::vector<CatalogFile>& files, CatalogLoad& load) {
    std::map<std::string, const std::string*> byKey;
    for (const CatalogFile& file : files) {
        const std::string& name = file.entry.name;
        if (const std::string fault = CardNameFault(name); !fault.empty()) {
            load.error = "the program refuses the card name " + name + ": " + fault;
            return false;
        }
        const auto [at, added] = byKey.emplace(CardNameKey(name), &name);
        if (!added) {
            load.error = "one card cannot hold both " + *at->second + " and " + name +
                         " (letter case, trailing dots or spaces)";
            return false;
        }
    }
    return true;
}

bool ApplyVersions(const fs::path& dir, std::vector<CatalogFile>& files, CatalogLoad& load) {
    fs::path tsvPath = dir / "catalog.tsv";
    if (!fs::exists(tsvPath)) return true;
    auto text = ReadSmallFile(tsvPath, 64u << 20);
    if (!text) {
        load.error = "cannot read " + tsvPath.string();
        return false;
    }
    VersionTableParse parse = ParseVersionTable(*text);
    if (!parse.table) {
        load.error = parse.error;
        return false;
    }
    std::size_t used = 0;
    for (CatalogFile& file : files) {
        auto it = parse.table->find(file.entry.name);
        if (it == parse.table->end()) continue;
        file.entry.version = it->second.version;
        file.entry.versionCheck = it->second.versionCheck;
        ++used;
    }
    if (used != parse.table->size()) {
        for (const auto& row : *parse.table) {
            const std::string& name = row.first;
            bool found = std::any_of(files.begin(), files.end(),
                                     [&](const CatalogFile& f) { return f.entry.name == name; });
            if (!found) load.warnings.push_back("catalog.tsv names a missing file: " + name);
        }
    }
    return true;
}

std::optional<std::uint32_t> ParseClientVersion(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool FindClient(const fs::path& dir, Catalog& catalog, CatalogLoad& load) {
    fs::path program = dir / "client" / "zem.exe";
    fs::path versionPath = dir / "client" / "version";
    if (!fs::is_regular_file(program)) {
        if (fs::exists(versionPath))
            load.warnings.push_back("client/version without client/zem.exe");
        return true;
    }
    auto text = ReadSmallFile(versionPath, 64);
    auto version = text ? ParseClientVersion(*text) : std::nullopt;
    if (!version) {
        load.error = "client/zem.exe needs its version as a number in client/version";
        return false;
    }
    auto stamp = StampOf(program);
    if (!stamp) {
        load.error = "cannot read " + program.string();
        return false;
    }
    catalog.client = ClientRelease{program, *stamp, *version};
    return true;
}

void FindManual(const fs::path& dir, Catalog& catalog, CatalogLoad& load) {
    std::error_code ec;
    std::vector<fs::path> manuals;
    for (const auto& entry : fs::directory_iterator(dir / "manual", ec)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".pdf" && entry.is_regular_file(ec)) manuals.push_back(entry.path());
    }
    if (manuals.empty()) return;
    std::sort(manuals.begin(), manuals.end());
    if (manuals.size() > 1) {
        load.warnings.push_back("several manuals; serving " + manuals.front().filename().string());
    }
    auto stamp = StampOf(manuals.front());
    if (!stamp) {
        load.warnings.push_back("cannot read " + manuals.front().string());
        return;
    }
    catalog.manual = ManualFile{manuals.front(), *stamp, manuals.front().filename().string()};
}

// The program opens a policy page only when it carries the marker.
void CheckSitePages(const fs::path& siteDir, CatalogLoad& load) {
    for (const char* language : {"en", "jp"}) {
        fs::path page = siteDir / language / "index.html";
        if (!fs::exists(page)) continue;
        auto text = ReadSmallFile(page, 4u << 20);
        if (!text || text->find(kPolicyMarker) == std::string::npos) {
            load.warnings.push_back(page.string() + " lacks " + std::string(kPolicyMarker) +
                                    ": the program will refuse it");
        }
    }
}

}  // namespace

std::optional<FileStamp> StampOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

CatalogLoad LoadCatalog(const fs::path& dir, const Catalog* previous) {
    CatalogLoad load;
    auto catalog = std::make_shared<Catalog>();
    if (!fs::is_directory(dir / "card")) {
        load.error = "no card folder in " + dir.string();
        return load;
    }
    if (!ScanCard(dir / "card", previous, load, catalog->files)) return load;
    if (!CheckCardNames(catalog->files, load)) return load;
    if (!ApplyVersions(dir, catalog->files, load)) return load;
    if (catalog->files.size() > kMaxRecords) {
        load.error = "more than 65535 card files";
        return load;
    }
    if (catalog->files.empty()) load.warnings.push_back("the card folder is empty");
    std::vector<FileListEntry> entries;
    entries.reserve(catalog->files.size());
    for (const CatalogFile& file : catalog->files) entries.push_back(file.entry);
    catalog->fileList = *EncodeFileList(entries);
    if (!ReadManifest(dir, *catalog, load)) return load;
    catalog->key = CatalogKey(catalog->fileList, catalog->manifest);
    if (!FindClient(dir, *catalog, load)) return load;
    FindManual(dir, *catalog, load);
    if (fs::is_directory(dir / "site")) {
        catalog->siteDir = dir / "site";
        CheckSitePages(catalog->siteDir, load);
    }
    RemoveStaleBlockIndexes(dir / "blocks", KeptIndexNames(*catalog));
    load.catalog = std::move(catalog);
    return load;
}

}  // namespace zem::service
