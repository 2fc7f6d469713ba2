// ver.dat as the card may hold it: any length, any bytes. The input is written as the file,
// loaded for the names it carries (and two it may not), and every lookup is compared with a
// plain scan of the bytes: the first complete record of a name wins.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "update/list/ver_dat.h"

namespace {

using namespace zem::update;

UpdateFileRecord Named(std::string_view name) {
    UpdateFileRecord record{};
    std::memcpy(record.name, name.data(), std::min(name.size(), kNameBytes));
    return record;
}

std::string_view RawName(std::string_view raw) {
    std::string_view name = raw.substr(0, kNameBytes);
    return name.substr(0, std::min(name.find('\0'), name.size()));
}

// The bytes of the first complete record named `name`, by a scan of the file's bytes.
std::optional<std::string_view> FirstRecordNamed(std::string_view file, std::string_view name) {
    for (std::size_t at = 0; at + kRecordBytes <= file.size(); at += kRecordBytes) {
        std::string_view raw = file.substr(at, kRecordBytes);
        if (RawName(raw) == name) return raw;
    }
    return std::nullopt;
}

std::string Bytes(const UpdateFileRecord& record) {
    std::string bytes(kRecordBytes, '\0');
    EncodeRecord(record, reinterpret_cast<std::uint8_t*>(bytes.data()), SizeOrder::LittleEndian);
    return bytes;
}

std::vector<UpdateFileRecord> ListFor(std::string_view file) {
    std::vector<UpdateFileRecord> list;
    for (std::size_t at = 0; at + kRecordBytes <= file.size(); at += kRecordBytes) {
        list.push_back(Named(RawName(file.substr(at, kRecordBytes))));
    }
    if (!list.empty()) {
        std::string_view first = NameOf(list.front());
        if (!first.empty()) list.push_back(Named(first.substr(0, first.size() - 1)));
    }
    list.push_back(Named("Reports\\table.css"));
    return list;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ZEM_FUZZ_CHECK(file != nullptr);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file = zem::fuzz::AsText(data, size);
    const std::string path = zem::fuzz::ScratchFolder::Put("ver.dat", file);
    const std::vector<UpdateFileRecord> list = ListFor(file);

    VerDatIndex index = VerDatIndex::Load(list, path);
    ZEM_FUZZ_CHECK(index.IsOpen());
    std::vector<UpdateFileRecord> found;
    for (const auto& wanted : list) {
        std::string_view name = NameOf(wanted);
        const UpdateFileRecord* record = index.Find(name);
        std::optional<std::string_view> expected = FirstRecordNamed(file, name);
        ZEM_FUZZ_CHECK((record != nullptr) == expected.has_value());
        if (!record) continue;
        ZEM_FUZZ_CHECK(Bytes(*record) == *expected);
        found.push_back(*record);
    }

    // What is written is exactly the records, and reads back the same.
    const std::string copy = zem::fuzz::ScratchFolder::Path() + "/copy.dat";
    ZEM_FUZZ_CHECK(WriteVerDat(found, copy));
    std::string written = ReadAll(copy);
    ZEM_FUZZ_CHECK(written.size() == found.size() * kRecordBytes);
    for (std::size_t i = 0; i < found.size(); ++i) {
        ZEM_FUZZ_CHECK(written.compare(i * kRecordBytes, kRecordBytes, Bytes(found[i])) == 0);
    }
    return 0;
}
