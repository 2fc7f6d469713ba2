#include "update/list/update_file_record.h"

#include <cstring>

#include "update/list/card_path_check.h"

namespace zem::update {
namespace {

std::uint32_t ReadSize(const std::uint8_t* p, SizeOrder order) {
    if (order == SizeOrder::BigEndian) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

void WriteSize(std::uint32_t value, std::uint8_t* p, SizeOrder order) {
    for (int i = 0; i < 4; ++i) {
        int shift = order == SizeOrder::BigEndian ? 24 - 8 * i : 8 * i;
        p[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

}  // namespace

UpdateFileRecord DecodeRecord(const std::uint8_t* bytes, SizeOrder order) {
    UpdateFileRecord record;
    std::memcpy(record.name, bytes + offsetof(UpdateFileRecord, name), kNameBytes);
    record.size = ReadSize(bytes + offsetof(UpdateFileRecord, size), order);
    std::memcpy(record.version, bytes + offsetof(UpdateFileRecord, version), kVersionBytes);
    record.versionCheck = bytes[offsetof(UpdateFileRecord, versionCheck)];
    std::memcpy(record.digest, bytes + offsetof(UpdateFileRecord, digest), kDigestBytes);
    return record;
}

void EncodeRecord(const UpdateFileRecord& record, std::uint8_t* bytes, SizeOrder order) {
    std::memcpy(bytes + offsetof(UpdateFileRecord, name), record.name, kNameBytes);
    WriteSize(record.size, bytes + offsetof(UpdateFileRecord, size), order);
    std::memcpy(bytes + offsetof(UpdateFileRecord, version), record.version, kVersionBytes);
    bytes[offsetof(UpdateFileRecord, versionCheck)] = record.versionCheck;
    std::memcpy(bytes + offsetof(UpdateFileRecord, digest), record.digest, kDigestBytes);
}

std::string_view NameOf(const UpdateFileRecord& record) {
    const void* zero = std::memchr(record.name, 0, kNameBytes);
    std::size_t length = zero ? static_cast<const char*>(zero) - record.name : kNameBytes;
    return {record.name, length};
}

bool IsUsableName(const UpdateFileRecord& record) {
    if (!std::memchr(record.name, 0, kNameBytes)) return false;
    return IsUsableCardPath(NameOf(record));
}

}  // namespace zem::update
